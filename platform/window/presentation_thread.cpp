#include "platform/window/presentation_thread.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/window/caption.h"
#include "platform/window/keymap.h"
#include "platform/window/present_path.h"
#include "platform/window/present_timing.h"
#include "platform/window/quiet_stderr.h"
#include "platform/window/sdl_video.h"
#include "platform/window/x11_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// The SDL window and what the Screen is shown through; destroyed before SDL video quits.
struct ShownWindow {
    ShownWindow() = default;
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;
    ~ShownWindow() {
        end_program_when_gone(nullptr);
        path.reset();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<PresentPath> path;
    int refresh_rate_hz = 0;       // 0 when the display does not tell
    bool whole_window_due = true;  // new, uncovered or resized: borders too
};

// The scale for the window: the one asked for while it fits the display's usable area, else
// the largest whole one that does.
WindowFit fit_to_display(int requested_scale, int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return {requested_scale == fitting_scale ? 1 : requested_scale, 0, 0};
    }
    const int fitting =
        std::min(place_screen(usable.w, usable.h, width, height).scale, largest_window_scale);
    const int scale =
        requested_scale == fitting_scale ? fitting : std::min(requested_scale, fitting);
    return {scale, usable.w, usable.h};
}

// Creates the window for `screen` at `scale`, captioned `caption`, with what it is shown
// through.
Result<> create_window(ShownWindow& shown, const Screen& screen, const WindowOptions& options,
                       int scale, const std::string& caption) {
    const Uint32 flags =
        SDL_WINDOW_SHOWN | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    {
        const QuietStderr quiet;  // libdecor's lines about its plugins
        shown.window =
            SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screen.width() * scale, screen.height() * scale, flags);
    }
    if (shown.window == nullptr) {
        return Failure{"create", "the window", SDL_GetError()};
    }
    SDL_RaiseWindow(shown.window);
    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(shown.window), &mode) == 0) {
        shown.refresh_rate_hz = std::max(mode.refresh_rate, 0);
    }
    Result<std::unique_ptr<PresentPath>> path =
        choose_present_path(shown.window, screen.width(), screen.height(), shown.refresh_rate_hz);
    // Only now: a renderer may have had SDL make the window anew.
    end_program_when_gone(shown.window);
    RETURN_IF_FAILED(path);
    shown.path = std::move(*path);
    return {};
}

// F11 and Alt+Enter switch between the window and the desktop's full screen, at the same whole
// scale as a window opened full screen.
bool toggles_fullscreen(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    return key.repeat == 0 && (code == SDLK_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0));
}

void toggle_fullscreen(SDL_Window* window) {
    const bool leaving = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(leaving ? SDL_ENABLE : SDL_DISABLE);
}

// Close requests (the close button, the system menu's Close, Alt+F4) go unanswered: they never
// close the window. A window uncovered or resized, by a toggle or by the window manager, is
// shown again whole, from the Screen, by the next pass.
void handle_events(ShownWindow& shown) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            shown.whole_window_due = true;
        } else if (event.type == SDL_KEYDOWN && toggles_fullscreen(event.key)) {
            toggle_fullscreen(shown.window);
        }
    }
}

// While the window lacks input focus every key reads as up: synthetic key events reach SDL's
// key state even then.
void refresh_keys(ScreenAccess& access, SDL_Window* window) {
    const bool focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const Uint8* sdl_keys = SDL_GetKeyboardState(nullptr);
    for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
        const SDL_Scancode key = sdl_scancode_of_set1(scan_code);
        access.set_key_down(scan_code,
                            focused && key != SDL_SCANCODE_UNKNOWN && sdl_keys[key] != 0);
    }
}

// Copies each run of marked rows with one update, and the whole Screen when the window is due
// whole; returns whether anything is to be shown.
bool copy_marked_rows(ShownWindow& shown, ScreenAccess& access) {
    const bool whole = shown.whole_window_due;
    shown.whole_window_due = false;
    shown.path->begin_pass(whole);
    if (whole) {
        access.mark_rows(0, access.height());
    }
    bool copied = false;
    access.for_each_marked_run([&](int first_row, int row_count) {
        shown.path->copy_rows(access, first_row, row_count);
        copied = true;
    });
    return copied;
}

class WindowPresenter;

// The windows up, for the exit handler. Initialised before main, so destroyed only after the
// handler has run.
std::mutex open_windows_lock;
std::vector<WindowPresenter*> open_windows;

void close_open_windows();

class WindowPresenter final : public ScreenPresenter {
public:
    WindowPresenter(Screen& screen, WindowRequest request)
        : screen_(screen), request_(std::move(request)) {}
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
        std::lock_guard<std::mutex> hold(open_windows_lock);
        open_windows.push_back(this);
        // Registered once the first window's libraries have started, so that it runs before
        // their own exit handlers.
        static const int registered = std::atexit(close_open_windows);
        static_cast<void>(registered);
        return fit;
    }

    // Ends the thread, which removes the window; later calls do nothing.
    void stop() {
        {
            std::lock_guard<std::mutex> hold(open_windows_lock);
            std::erase(open_windows, this);
        }
        stop_requested_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // True on the presentation thread itself, where only the program's end can stop it.
    bool runs_this_thread() const { return thread_.get_id() == std::this_thread::get_id(); }

    void wait_retrace() override {
        std::unique_lock<std::mutex> hold(retrace_lock_);
        const std::chrono::milliseconds period = retrace_sleep(refresh_rate_hz_);
        if (!presents_wait_for_blank_) {
            hold.unlock();
            std::this_thread::sleep_for(period);
            return;
        }
        // The next pass begins at the blank and holds the screen lock while it copies, so the
        // rows drawn before this wait are shown before the demo draws on.
        const unsigned long pass = passes_started_;
        retrace_signal_.wait_for(
            hold, 2 * period, [&] { return passes_started_ != pass || !presents_wait_for_blank_; });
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
        }
        started.set_value(fit);

        Clock::time_point previous_present = Clock::now();
        bool presented_last_pass = false;
        while (!stop_requested_) {
            const bool rows_copied = run_pass(shown, timing, caption_revision);
            // While presents wait for the blank they are what paces the passes; otherwise an
            // unchanged picture is not worth showing again.
            const bool presenting = rows_copied || timing.presents_wait_for_blank;
            if (presenting) {
                shown.path->present();
                const Clock::time_point now = Clock::now();
                // Only presents of consecutive passes tell by their spacing whether they wait
                // for the blank.
                if (presented_last_pass) {
                    record_present(timing, std::chrono::duration_cast<std::chrono::microseconds>(
                                               now - previous_present));
                }
                previous_present = now;
            }
            presented_last_pass = presenting;
            std::this_thread::sleep_for(pause_after_pass(timing));
        }
    }

    // One pass, all of it under the screen lock; returns whether it copied rows to be shown.
    bool run_pass(ShownWindow& shown, const PresentTiming& timing, unsigned& caption_revision) {
        ScreenAccess access(screen_);
        {
            std::lock_guard<std::mutex> hold(retrace_lock_);
            presents_wait_for_blank_ = timing.presents_wait_for_blank;
            ++passes_started_;
        }
        retrace_signal_.notify_all();
        handle_events(shown);
        const bool rows_copied = copy_marked_rows(shown, access);
        access.clear_marks();
        refresh_keys(access, shown.window);
        if (const std::optional<std::string> caption = newer_caption(caption_revision)) {
            SDL_SetWindowTitle(shown.window, caption->c_str());
        }
        return rows_copied;
    }

    Screen& screen_;
    const WindowRequest request_;
    std::thread thread_;
    std::atomic<bool> stop_requested_{false};

    // What wait_retrace needs to know, shared with the presentation thread.
    std::mutex retrace_lock_;
    std::condition_variable retrace_signal_;
    int refresh_rate_hz_ = 0;
    bool presents_wait_for_blank_ = false;
    unsigned long passes_started_ = 0;
};

// A window whose Screen is still open as the program ends (a Screen released rather than
// destroyed, or a program ended by exit while it runs) is closed here. A presentation thread
// that is itself ending the program (a library calling exit from it) is left to end with it.
void close_open_windows() {
    std::vector<WindowPresenter*> windows;
    {
        std::lock_guard<std::mutex> hold(open_windows_lock);
        windows = open_windows;
    }
    for (WindowPresenter* window : windows) {
        if (!window->runs_this_thread()) {
            window->stop();
        }
    }
}

}  // namespace

Result<StartedWindow> start_presentation(Screen& screen, WindowRequest request) {
    auto presenter = std::make_unique<WindowPresenter>(screen, std::move(request));
    Result<WindowFit> fit = presenter->start();
    RETURN_IF_FAILED(fit);
    return StartedWindow{std::move(presenter), *fit};
}
