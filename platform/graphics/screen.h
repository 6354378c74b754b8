#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/graphics/pixel_view.h"
#include "platform/result/result.h"

// Who shows the Screen to the user: the window's presentation thread. A headless Screen has
// none; everything else about the two is the same.
class ScreenPresenter {
public:
    virtual ~ScreenPresenter() = default;

    // Returns at the start of the display's next vertical blank, or after one refresh period
    // where the blank cannot be detected.
    virtual void wait_retrace() = 0;
};

// The screen lock: a drawing call takes it for its own duration, thousands of times a frame, so
// taking it free is one atomic exchange and letting it go another. A take that finds it held
// spins a little first, as the presentation thread holds it only to copy rows out, and only
// then sleeps until it is let go. The sleep is a condition variable's, not std::atomic::wait:
// GCC 12's library for Windows can miss the wake of an atomic wait, and the demo froze there.
class ScreenLock {
public:
    void lock() {
        int free = 0;
        if (!state_.compare_exchange_strong(free, held, std::memory_order_acquire)) {
            lock_when_held();
        }
    }
    void unlock() {
        if (state_.exchange(0, std::memory_order_release) == held_with_sleepers) {
            wake_one_sleeper();
        }
    }

private:
    static constexpr int held = 1;
    static constexpr int held_with_sleepers = 2;  // an unlock must wake one
    void lock_when_held();
    void wake_one_sleeper();
    std::atomic<int> state_{0};  // 0: free
    std::mutex sleepers_mutex_;
    std::condition_variable sleepers_;
};

// The visible framebuffer: its pixels, a mark per changed row, the key states and the screen
// lock that guards them all. It is shared by the demo's thread and the presentation thread;
// every access goes through a ScreenAccess, which holds the lock for its lifetime.
class Screen {
public:
    static constexpr int key_count = 128;  // PC set-1 scan codes 0..127

    Screen(int width, int height);
    ~Screen();  // stops the presenter before the pixels go
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Fixed at construction, so readable without the lock.
    int width() const { return width_; }
    int height() const { return height_; }

    void attach_presenter(std::unique_ptr<ScreenPresenter> presenter);
    ScreenPresenter* presenter() const { return presenter_.get(); }

private:
    friend class ScreenAccess;

    const int width_;
    const int height_;
    ScreenLock lock_;
    std::vector<Colour> pixels_;
    std::vector<unsigned char> row_marks_;
    std::array<bool, key_count> keys_down_{};
    std::unique_ptr<ScreenPresenter> presenter_;
};

// The screen lock, held from construction to destruction: one drawing call, one key test or
// one presentation pass. Rows written through it are shown only once they are marked.
class ScreenAccess {
public:
    explicit ScreenAccess(Screen& screen);

    int width() const { return screen_.width_; }
    int height() const { return screen_.height_; }

    Colour* row(int row_index) {
        return screen_.pixels_.data() + static_cast<std::size_t>(row_index) * screen_.width_;
    }
    const Colour* row(int row_index) const {
        return screen_.pixels_.data() + static_cast<std::size_t>(row_index) * screen_.width_;
    }

    // The whole Screen to draw on, valid while this access lives.
    PixelView view() {
        return {screen_.pixels_.data(), screen_.width_, screen_.height_, screen_.width_};
    }

    // Marks rows first_row .. first_row + row_count − 1 as changed; the caller passes rows
    // inside the Screen.
    void mark_rows(int first_row, int row_count);
    void mark_rows(RowSpan rows) { mark_rows(rows.first_row, rows.row_count); }
    bool row_marked(int row_index) const { return screen_.row_marks_[row_index] != 0; }
    void clear_marks();

    // Calls fn(first_row, row_count) for each run of consecutive marked rows, from the top, so
    // that a presenter copies each run in one piece.
    template <typename Fn>
    void for_each_marked_run(Fn fn) const {
        int row = 0;
        while (row < height()) {
            if (!row_marked(row)) {
                ++row;
                continue;
            }
            const int first_row = row;
            while (row < height() && row_marked(row)) {
                ++row;
            }
            fn(first_row, row - first_row);
        }
    }

    bool key_down(int scan_code) const;
    void set_key_down(int scan_code, bool down);

private:
    Screen& screen_;
    std::lock_guard<ScreenLock> hold_;
};

// The Screen a window or a page opened, or why not: "cannot open a 640x480 window: …".
using OpenedScreen = Result<std::unique_ptr<Screen>>;

// A Screen that nobody presents: for tests and the frame renderer. All black, no marks.
std::unique_ptr<Screen> open_headless_screen(int width, int height);

// The Screen's pixels row by row from the top, copied under the screen lock.
std::vector<Colour> copy_screen_pixels(Screen& screen);
// The same into `pixels`, whose memory is reused where it is large enough.
void copy_screen_pixels(Screen& screen, std::vector<Colour>& pixels);

// Paces the demo: see ScreenPresenter::wait_retrace. Returns at once on a headless Screen.
void wait_retrace(Screen& screen);

// True while the key with that set-1 scan code (1 = Escape) is held down in the active
// window; false for codes outside 0..127 and while the window is not active.
bool key_down(Screen& screen, int scan_code);
