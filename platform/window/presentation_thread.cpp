#include "platform/window/presentation_thread.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/window/caption.h"
#include "platform/window/close_at_exit.h"
#include "platform/window/frame_pace.h"
#include "platform/window/key_states.h"
#include "platform/window/present_path.h"
#include "platform/window/present_timing.h"
#include "platform/window/sdl_video.h"
#include "platform/window/window_events.h"

namespace {

using Clock = std::chrono::steady_clock;

// The Screen's pixels as the presentation thread last copied them out, in memory of its own, and
// the runs of rows the last copy took: everything after the copy works on these, without the
// screen lock.
struct CopiedScreen {
    std::vector<Colour> pixels;
    std::vector<RowSpan> runs;
    int width = 0;
    int height = 0;

    ConstPixelView view() const { return {pixels.data(), width, height, width}; }
};

// Under the screen lock: hands `use` each run of marked rows, every row when `whole`, and clears
// the marks, so that the next pass takes only what is drawn after this one.
template <typename UseRun>
void take_marked_runs(ScreenAccess& access, bool whole, UseRun use) {
    if (whole) {
        access.mark_rows(0, access.height());
    }
    access.for_each_marked_run(use);
    access.clear_marks();
}

// Under the screen lock: copies out each run of marked rows, every row when `whole`.
void copy_out_marked_rows(ScreenAccess& access, bool whole, CopiedScreen& copied) {
    copied.width = access.width();
    copied.height = access.height();
    copied.pixels.resize(static_cast<std::size_t>(copied.width) * copied.height);
    copied.runs.clear();
    take_marked_runs(access, whole, [&](int first_row, int row_count) {
        std::copy_n(access.row(first_row), static_cast<std::size_t>(row_count) * copied.width,
                    copied.pixels.data() + static_cast<std::size_t>(first_row) * copied.width);
        copied.runs.push_back({first_row, row_count});
    });
}

// Shows the rows copied out, each run with one update, and the whole window when `whole`;
// returns whether anything is to be shown.
bool show_copied_rows(ShownWindow& shown, bool whole, const CopiedScreen& copied) {
    shown.path->begin_pass(whole);
    for (const RowSpan& run : copied.runs) {
        shown.path->copy_rows(copied.view(), run.first_row, run.row_count);
    }
    return !copied.runs.empty();
}

// Under the screen lock, where the path's copy is no dearer than copying the rows out: shows
// each run of marked rows straight from the Screen, every row when `whole`; returns whether
// anything is to be shown.
bool show_marked_rows(ShownWindow& shown, bool whole, ScreenAccess& access) {
    shown.path->begin_pass(whole);
    const ConstPixelView screen{access.row(0), access.width(), access.height(), access.width()};
    bool any = false;
    take_marked_runs(access, whole, [&](int first_row, int row_count) {
        shown.path->copy_rows(screen, first_row, row_count);
        any = true;
    });
    return any;
}

class WindowPresenter final : public ScreenPresenter, public ClosedAtExit {
public:
    WindowPresenter(Screen& screen, WindowRequest request)
        : screen_(screen),
          request_(std::move(request)),
          pace_(request_.options.frame_rate, refresh_rate_hz_) {}
    ~WindowPresenter() override { stop(); }
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    Result<WindowFit> start() {
        std::promise<Result<WindowFit>> started;
        std::future<Result<WindowFit>> result = started.get_future();
        thread_ = std::thread([this, started = std::move(started)]() mutable {
            serve_window(started);
            SDL_TLSCleanup();  // what SDL keeps for this thread, which only the thread can free
        });
        Result<WindowFit> fit = result.get();
        if (!fit) {
            thread_.join();
            return fit;
        }
        close_at_exit(*this);
        return fit;
    }

    // Ends the thread, which removes the window; later calls do nothing.
    void stop() override {
        forget_at_exit(*this);
        {
            std::lock_guard<std::mutex> hold(retrace_lock_);
            stop_requested_ = true;
        }
        frame_signal_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool runs_this_thread() const override {
        return thread_.get_id() == std::this_thread::get_id();
    }

    void wait_retrace() override {
        std::unique_lock<std::mutex> hold(retrace_lock_);
        if (!presents_wait_for_blank_) {
            const Clock::time_point frame_time = pace_.next_frame_time(Clock::now());
            // The frame is drawn: a pass shows it now, while the demo waits, rather than at a
            // time of its own, part way through the next frame's drawing.
            frame_drawn_ = true;
            hold.unlock();
            frame_signal_.notify_one();
            std::this_thread::sleep_until(frame_time);
            return;
        }
        // The pass that begins at the frame's blank holds the screen lock while it copies, so
        // the rows drawn before this wait are shown before the demo draws on. A blank that does
        // not come within a refresh period of its time ends the wait all the same.
        const std::uint64_t frame_blank = pace_.next_frame_blank(blanks_begun_);
        const std::uint64_t blanks_ahead =
            frame_blank > blanks_begun_ ? frame_blank - blanks_begun_ : 0;
        retrace_signal_.wait_for(
            hold, static_cast<int>(blanks_ahead + 1) * retrace_sleep(refresh_rate_hz_),
            [&] { return blanks_begun_ >= frame_blank || !presents_wait_for_blank_; });
    }

private:
    // Creates the window, reports how that went, then runs passes until stopped; the window
    // and SDL video go when this returns.
    void serve_window(std::promise<Result<WindowFit>>& started) {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "present");  // for top -H and tools/bench-window.sh
#endif
        // Above the demo's thread, where the system grants it.
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
        limit_software_opengl_threads();
        SdlVideo video;
        if (Result<> video_started = video.start(request_.video_driver); !video_started) {
            started.set_value(video_started.failure());
            return;
        }
        const WindowFit fit =
            fit_to_display(request_.options.scale, screen_.width(), screen_.height());
        unsigned caption_revision = 0;
        ShownWindow shown;
        if (Result<> created = create_window(shown, screen_, request_.options, fit.scale,
                                             stored_caption(caption_revision));
            !created) {
            started.set_value(created.failure());
            return;
        }
        PresentTiming timing{.refresh_rate_hz = shown.path->presents_may_wait_for_blank()
                                                    ? shown.refresh_rate_hz
                                                    : 0};
        {
            std::lock_guard<std::mutex> hold(retrace_lock_);
            refresh_rate_hz_ = shown.refresh_rate_hz;
            pace_ = FramePace(request_.options.frame_rate, refresh_rate_hz_);
        }
        started.set_value(fit);

        Clock::time_point previous_present = Clock::now();
        bool presented_last_pass = false;
        int blanks_since_last_pass = 1;
        while (!stop_requested_) {
            const bool rows_copied =
                run_pass(shown, timing, blanks_since_last_pass, caption_revision);
            // While presents wait for the blank they are what paces the passes; otherwise an
            // unchanged picture is not worth showing again.
            const bool presenting = rows_copied || timing.presents_wait_for_blank;
            if (presenting) {
                shown.path->present();
                const Clock::time_point now = Clock::now();
                // Only presents of consecutive passes tell by their spacing whether they wait
                // for the blank.
                if (presented_last_pass) {
                    const auto spacing = std::chrono::duration_cast<std::chrono::microseconds>(
                        now - previous_present);
                    record_present(timing, spacing);
                    blanks_since_last_pass =
                        blanks_between_presents(timing.refresh_rate_hz, spacing);
                }
                previous_present = now;
            }
            presented_last_pass = presenting;
            pause_until_frame_drawn(pause_after_pass(timing));
        }
    }

    // Waits until the demo has drawn a frame, so that each is shown whole, but no longer than
    // `pause`, which keeps the window's events handled while the demo draws nothing.
    void pause_until_frame_drawn(std::chrono::microseconds pause) {
        std::unique_lock<std::mutex> hold(retrace_lock_);
        frame_signal_.wait_for(hold, pause, [&] { return frame_drawn_ || stop_requested_; });
        frame_drawn_ = false;
    }

    // One pass: the events first, without the screen lock, so that a burst of them never holds
    // the demo's drawing up; then the copy and the key states under it. `blanks` is the number
    // of blanks since the last pass began, as far as presents wait for them. Returns whether it
    // copied rows to be shown.
    bool run_pass(ShownWindow& shown, const PresentTiming& timing, int blanks,
                  unsigned& caption_revision) {
        handle_events(shown);
        // The host owns the keyboard and its window's title: every key reads as up there.
        const KeysDown keys_down = shown.hosted ? KeysDown{} : read_keys_down(shown.window);
        if (const std::optional<std::string> caption = newer_caption(caption_revision);
            caption && !shown.hosted) {
            SDL_SetWindowTitle(shown.window, caption->c_str());
        }
        const bool whole = shown.whole_window_due;
        shown.whole_window_due = false;
        const bool unscaled = shown.path->copies_rows_unscaled(screen_.width(), screen_.height());
        bool rows_shown = false;
        {
            // Held only to copy the rows out: the demo's drawing goes on while they are shown.
            ScreenAccess access(screen_);
            {
                std::lock_guard<std::mutex> hold(retrace_lock_);
                presents_wait_for_blank_ = timing.presents_wait_for_blank;
                blanks_begun_ += static_cast<std::uint64_t>(blanks);
            }
            retrace_signal_.notify_all();
            if (unscaled) {
                rows_shown = show_marked_rows(shown, whole, access);
            } else {
                copy_out_marked_rows(access, whole, copied_);
            }
            store_keys_down(access, keys_down);
        }
        return unscaled ? rows_shown : show_copied_rows(shown, whole, copied_);
    }

    Screen& screen_;
    const WindowRequest request_;
    std::thread thread_;
    std::atomic<bool> stop_requested_{false};
    CopiedScreen copied_;  // the presentation thread's alone

    // What wait_retrace needs to know, shared with the presentation thread.
    std::mutex retrace_lock_;
    std::condition_variable retrace_signal_;
    std::condition_variable frame_signal_;  // the demo has drawn a frame, or the thread is to stop
    bool frame_drawn_ = false;
    int refresh_rate_hz_ = 0;
    bool presents_wait_for_blank_ = false;
    std::uint64_t blanks_begun_ = 0;  // counted at the start of each pass
    FramePace pace_;                  // set as the window opens, then the demo thread's
};

}  // namespace

Result<StartedWindow> start_presentation(Screen& screen, WindowRequest request) {
    auto presenter = std::make_unique<WindowPresenter>(screen, std::move(request));
    Result<WindowFit> fit = presenter->start();
    RETURN_IF_FAILED(fit);
    return StartedWindow{std::move(presenter), *fit};
}
