#include "platform/graphics/screen.h"

#include <algorithm>

namespace {

// A few microseconds of spinning on most processors: longer than most drawing calls hold the
// lock, far shorter than a sleep and its wake.
constexpr int spins_before_sleeping = 100;

void pause_spinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

void ScreenLock::lock_when_held() {
    for (int spin = 0; spin < spins_before_sleeping; ++spin) {
        pause_spinning();
        int free = 0;
        if (state_.load(std::memory_order_relaxed) == 0 &&
            state_.compare_exchange_weak(free, held, std::memory_order_acquire)) {
            return;
        }
    }
    // Marked as having a sleeper before each sleep, so that the unlock wakes it; taken held
    // with sleepers, as others may still sleep. The mark and the sleep are under the sleepers'
    // mutex, which the unlock takes before it wakes one, so no wake falls between them.
    std::unique_lock<std::mutex> sleeping(sleepers_mutex_);
    while (state_.exchange(held_with_sleepers, std::memory_order_acquire) != 0) {
        sleepers_.wait(sleeping, [this] {
            return state_.load(std::memory_order_relaxed) != held_with_sleepers;
        });
    }
}

void ScreenLock::wake_one_sleeper() {
    std::lock_guard<std::mutex> waking(sleepers_mutex_);
    sleepers_.notify_one();
}

Screen::Screen(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
      row_marks_(static_cast<std::size_t>(height), 0) {}

Screen::~Screen() {
    presenter_.reset();
}

// Takes no lock; a presenter attached earlier is destroyed by the assignment.
void Screen::attach_presenter(std::unique_ptr<ScreenPresenter> presenter) {
    presenter_ = std::move(presenter);
}

ScreenAccess::ScreenAccess(Screen& screen) : screen_(screen), hold_(screen.lock_) {}

void ScreenAccess::mark_rows(int first_row, int row_count) {
    // A row_count of 0, as in an empty RowSpan, writes nothing.
    std::fill_n(screen_.row_marks_.begin() + first_row, row_count, 1);
}

void ScreenAccess::clear_marks() {
    std::fill(screen_.row_marks_.begin(), screen_.row_marks_.end(), 0);
}

bool ScreenAccess::key_down(int scan_code) const {
    // The range tests come first, so an outside code never indexes the array.
    return scan_code >= 0 && scan_code < Screen::key_count && screen_.keys_down_[scan_code];
}

void ScreenAccess::set_key_down(int scan_code, bool down) {
    if (scan_code >= 0 && scan_code < Screen::key_count) {
        screen_.keys_down_[scan_code] = down;
    }
}

std::unique_ptr<Screen> open_headless_screen(int width, int height) {
    return std::make_unique<Screen>(width, height);
}

std::vector<Colour> copy_screen_pixels(Screen& screen) {
    std::vector<Colour> copy;
    copy_screen_pixels(screen, copy);
    return copy;
}

void copy_screen_pixels(Screen& screen, std::vector<Colour>& pixels) {
    ScreenAccess access(screen);
    const PixelView view = access.view();
    // Clearing keeps the capacity, so a caller that passes the same vector again avoids a new
    // allocation.
    pixels.clear();
    pixels.reserve(static_cast<std::size_t>(view.width) * static_cast<std::size_t>(view.height));
    for (int row = 0; row < view.height; ++row) {
        pixels.insert(pixels.end(), view.row(row), view.row(row) + view.width);
    }
}

void wait_retrace(Screen& screen) {
    // The lock is not held here, so other threads can use the Screen during the wait.
    if (ScreenPresenter* presenter = screen.presenter()) {
        presenter->wait_retrace();
    }
}

bool key_down(Screen& screen, int scan_code) {
    ScreenAccess access(screen);
    return access.key_down(scan_code);
}
