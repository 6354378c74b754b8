#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "platform/window/keymap.h"
#include "platform/window/present_timing.h"
#include "platform/window/x11_window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int caption_characters = 127;

// Shared by set_caption and the presentation threads. Never destroyed, since a presentation
// thread may still read it while the program ends.
struct StoredCaption {
    std::mutex lock;
    std::string text;
    unsigned revision = 0;  // bumped by every set_caption, so that an open window notices
};

StoredCaption& stored_caption() {
    static auto* caption = new StoredCaption;
    return *caption;
}

bool is_continuation_byte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `count` characters of UTF-8 `text`, never cutting one in two.
std::string_view first_characters(std::string_view text, int count) {
    std::size_t end = 0;
    int characters = 0;
    for (; end < text.size(); ++end) {
        if (!is_continuation_byte(text[end])) {
            if (characters == count) {
                break;
            }
            ++characters;
        }
    }
    return text.substr(0, end);
}

struct WindowRequest {
    WindowOptions options;
    std::string video_driver;  // empty: whichever SDL finds, as long as it shows something
};

constexpr int largest_scale = 8;

// SDL's video drivers that draw into memory only: nobody would see a window on one.
bool shows_nothing(std::string_view video_driver) {
    return video_driver == "offscreen" || video_driver == "dummy" || video_driver == "evdev";
}

// SDL video with the window and what the Screen is shown through: a renderer with a texture
// the Screen is copied into, or the window's own surface, blitted onto directly. All of it lives
// and dies on the presentation thread.
struct SdlWindow {
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() {
        end_program_when_gone(nullptr);
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (video_started) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    bool video_started = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // null where the window's surface is drawn on
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Rect> changed_areas;       // of the window's surface, since the last present
    bool whole_window_due = true;              // new, uncovered or resized: borders too
    bool presenting_whole_window = false;      // in the present after this pass
    int refresh_rate_hz = 0;                   // 0 when the display does not tell
    bool presents_may_wait_for_blank = false;  // the renderer was asked to wait for it
};

// The step that failed on `subject`, with SDL's reason.
std::optional<Failure> sdl_failure(const char* what, const char* subject) {
    return Failure{what, subject, SDL_GetError()};
}

// The drivers SDL may try when the caller named none. Without WAYLAND_DISPLAY there is no
// compositor to find, and trying one only makes libwayland print a complaint of its own beside
// ours; a driver named in SDL's own environment variable is left to SDL.
std::string drivers_to_try() {
    if (std::getenv("SDL_VIDEODRIVER") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
        return {};
    }
    std::string drivers;
    for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
        const std::string_view driver = SDL_GetVideoDriver(index);
        if (driver != "wayland") {
            drivers += drivers.empty() ? "" : ",";
            drivers += driver;
        }
    }
    return drivers;
}

// Starts SDL video on the calling thread; returns why not, nothing when it runs.
std::optional<Failure> start_video(SdlWindow& sdl, const std::string& video_driver) {
    SDL_SetMainReady();
    // Close requests never end the program, while SIGINT and SIGTERM keep their usual effect.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (video_driver.empty()) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (const std::string drivers = drivers_to_try(); !drivers.empty()) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
    } else {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, video_driver.c_str(), SDL_HINT_OVERRIDE);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return sdl_failure("start", "SDL video");
    }
    sdl.video_started = true;
    // Without a display SDL quietly settles for such a driver, and the demo would run unseen.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (video_driver.empty() && shows_nothing(driver)) {
        return Failure{
            {},
            {},
            "no display to show it on: SDL's video driver \"" + driver + "\" shows nothing"};
    }
    return {};
}

// Where OpenGL would be a software rasteriser, or nobody sees the window, blitting onto the
// window's own surface does the work for a fraction of the time, threads and memory of a
// renderer, and there is no blank to wait for either way. A renderer named in SDL's hint is
// used as named.
bool draw_on_window_surface(SDL_Window* window) {
    return SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
           (opengl_is_software_only(window) || shows_nothing(SDL_GetCurrentVideoDriver()));
}

std::optional<Failure> use_window_surface(SdlWindow& sdl) {
    // Else SDL asks OpenGL whether to draw the window's surface through it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(sdl.window) == nullptr) {
        return sdl_failure("draw into", "the window");
    }
    return {};
}

// Creates a renderer and the texture it shows. Only where the refresh rate is known can the
// presents' spacing tell whether they wait for the blank; elsewhere asking them to would only
// slow the passes down.
std::optional<Failure> use_renderer(SdlWindow& sdl, int width, int height) {
    sdl.presents_may_wait_for_blank = sdl.refresh_rate_hz > 0;
    sdl.renderer = SDL_CreateRenderer(
        sdl.window, -1, sdl.presents_may_wait_for_blank ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (sdl.renderer == nullptr) {
        return sdl_failure("draw into", "the window");
    }
    // The Screen at the largest whole scale that fits, centred, as on the window's surface.
    SDL_RenderSetLogicalSize(sdl.renderer, width, height);
    SDL_RenderSetIntegerScale(sdl.renderer, SDL_TRUE);
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
    if (sdl.texture == nullptr) {
        return sdl_failure("create", "the window's texture");
    }
    SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
    return {};
}

// Creates the window for `screen`, captioned `caption`, with what it is drawn through.
std::optional<Failure> create_window(SdlWindow& sdl, Screen& screen, const WindowOptions& options,
                                     const std::string& caption) {
    const Uint32 flags =
        SDL_WINDOW_SHOWN | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.window =
        SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         screen.width() * options.scale, screen.height() * options.scale, flags);
    if (sdl.window == nullptr) {
        return sdl_failure("create", "the window");
    }
    SDL_RaiseWindow(sdl.window);
    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(sdl.window), &mode) == 0) {
        sdl.refresh_rate_hz = std::max(mode.refresh_rate, 0);
    }
    std::optional<Failure> failure = draw_on_window_surface(sdl.window)
                                         ? use_window_surface(sdl)
                                         : use_renderer(sdl, screen.width(), screen.height());
    // Only now: a renderer may have had SDL make the window anew.
    end_program_when_gone(sdl.window);
    return failure;
}

// Blits rows first_row .. first_row + row_count − 1 of the Screen onto the window's surface,
// each pixel a block of the surface's scale, and notes the area for the present.
void blit_rows(SdlWindow& sdl, SDL_Surface* surface, ScreenAccess& access, int first_row,
               int row_count) {
    // The top byte of a Colour is no alpha (a loaded picture may carry anything there).
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(
        access.row(first_row), access.width(), row_count, 32,
        access.width() * static_cast<int>(sizeof(Colour)), SDL_PIXELFORMAT_RGB888);
    if (rows == nullptr) {
        return;
    }
    const ScreenPlacement placement =
        place_screen(surface->w, surface->h, access.width(), access.height());
    SDL_Rect area{placement.left, placement.top + first_row * placement.scale,
                  access.width() * placement.scale, row_count * placement.scale};
    const SDL_Rect whole_surface{0, 0, surface->w, surface->h};
    SDL_Rect shown;
    if (SDL_BlitScaled(rows, nullptr, surface, &area) == 0 &&
        SDL_IntersectRect(&area, &whole_surface, &shown) == SDL_TRUE) {
        sdl.changed_areas.push_back(shown);
    }
    SDL_FreeSurface(rows);
}

// Copies rows first_row .. first_row + row_count − 1 of the Screen to where they are shown.
void copy_rows(SdlWindow& sdl, ScreenAccess& access, int first_row, int row_count) {
    if (sdl.renderer != nullptr) {
        const SDL_Rect rows{0, first_row, access.width(), row_count};
        SDL_UpdateTexture(sdl.texture, &rows, access.row(first_row),
                          access.width() * static_cast<int>(sizeof(Colour)));
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(sdl.window)) {
        blit_rows(sdl, surface, access, first_row, row_count);
    }
}

// Copies each run of marked rows with one update, and the whole Screen onto black when the
// window is due whole; returns whether anything is to be shown.
bool copy_marked_rows(SdlWindow& sdl, ScreenAccess& access) {
    sdl.presenting_whole_window = sdl.whole_window_due;
    sdl.whole_window_due = false;
    if (sdl.presenting_whole_window) {
        if (SDL_Surface* surface =
                sdl.renderer == nullptr ? SDL_GetWindowSurface(sdl.window) : nullptr) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        access.mark_rows(0, access.height());
    }
    bool copied = false;
    access.for_each_marked_run([&](int first_row, int row_count) {
        copy_rows(sdl, access, first_row, row_count);
        copied = true;
    });
    return copied;
}

// Shows what the pass copied: the window's changed areas, or the renderer's whole picture.
void present(SdlWindow& sdl) {
    if (sdl.renderer != nullptr) {
        SDL_RenderClear(sdl.renderer);  // the borders round a scaled Screen, black
        SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
        SDL_RenderPresent(sdl.renderer);
    } else if (sdl.presenting_whole_window) {
        SDL_UpdateWindowSurface(sdl.window);
    } else if (!sdl.changed_areas.empty()) {
        SDL_UpdateWindowSurfaceRects(sdl.window, sdl.changed_areas.data(),
                                     static_cast<int>(sdl.changed_areas.size()));
    }
    sdl.changed_areas.clear();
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

// The stored caption, and with it the revision it belongs to.
std::string read_caption(unsigned& revision) {
    StoredCaption& caption = stored_caption();
    std::lock_guard<std::mutex> hold(caption.lock);
    revision = caption.revision;
    return caption.text;
}

// Retitles the window when set_caption has stored a caption it does not show yet.
void take_caption(SDL_Window* window, unsigned& shown_revision) {
    StoredCaption& caption = stored_caption();
    std::lock_guard<std::mutex> hold(caption.lock);
    if (caption.revision != shown_revision) {
        SDL_SetWindowTitle(window, caption.text.c_str());
        shown_revision = caption.revision;
    }
}

class WindowPresenter;
void close_open_windows();

// A window whose Screen is still open as the program ends (a Screen released rather than
// destroyed, or a program ended by exit while it runs, as Xlib ends it when the display goes)
// is closed by an exit handler, before the libraries under it shut down. Never destroyed.
std::mutex& open_windows_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<WindowPresenter*>& open_windows() {
    static auto* windows = new std::vector<WindowPresenter*>;
    return *windows;
}

// The window's presentation thread: it creates the window, shows the Screen in it, keeps the
// key states and paces wait_retrace, until it is stopped and removes the window.
class WindowPresenter final : public ScreenPresenter {
public:
    WindowPresenter(Screen& screen, WindowRequest request)
        : screen_(screen), request_(std::move(request)) {}
    ~WindowPresenter() override { stop(); }
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Starts the thread and waits until the window is up or could not be had; returns why
    // not, nothing when it is up.
    std::optional<Failure> start() {
        std::promise<std::optional<Failure>> started;
        std::future<std::optional<Failure>> result = started.get_future();
        thread_ = std::thread([this, started = std::move(started)]() mutable { run(started); });
        std::optional<Failure> failure = result.get();
        if (failure) {
            thread_.join();
            return failure;
        }
        std::lock_guard<std::mutex> hold(open_windows_lock());
        open_windows().push_back(this);
        // Registered once the first window's libraries have started, so that it runs before
        // their own exit handlers.
        static const int registered = std::atexit(close_open_windows);
        static_cast<void>(registered);
        return {};
    }

    // Ends the thread, which removes the window; later calls do nothing.
    void stop() {
        {
            std::lock_guard<std::mutex> hold(open_windows_lock());
            std::erase(open_windows(), this);
        }
        stop_requested_ = true;
        if (!thread_.joinable()) {
            return;
        }
        if (thread_.get_id() == std::this_thread::get_id()) {
            // The display went away and its library is ending the program from this very
            // thread, through the exit handler: there is nothing left to wait for.
            thread_.detach();
            return;
        }
        thread_.join();
    }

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
    void run(std::promise<std::optional<Failure>>& started) {
        serve_window(started);
        SDL_TLSCleanup();  // what SDL keeps for this thread, which only the thread can free
    }

    // Creates the window, reports how that went, then runs passes until stopped; the window
    // goes when this returns.
    void serve_window(std::promise<std::optional<Failure>>& started) {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "present");  // for top -H and tools/bench-window.sh
#endif
        // Above the demo's thread, where the system grants it.
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
        SdlWindow sdl;
        std::optional<Failure> failure = start_video(sdl, request_.video_driver);
        unsigned caption_revision = 0;
        if (!failure) {
            failure = create_window(sdl, screen_, request_.options, read_caption(caption_revision));
        }
        if (failure) {
            started.set_value(failure);
            return;
        }
        PresentTiming timing{.refresh_rate_hz =
                                 sdl.presents_may_wait_for_blank ? sdl.refresh_rate_hz : 0};
        {
            std::lock_guard<std::mutex> hold(retrace_lock_);
            refresh_rate_hz_ = sdl.refresh_rate_hz;
        }
        started.set_value({});

        Clock::time_point previous_present = Clock::now();
        bool presented_last_pass = false;
        while (!stop_requested_) {
            const bool rows_copied = run_pass(sdl, timing, caption_revision);
            // While presents wait for the blank they are what paces the passes; otherwise an
            // unchanged picture is not worth showing again.
            const bool presenting = rows_copied || timing.presents_wait_for_blank;
            if (presenting) {
                present(sdl);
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
    bool run_pass(SdlWindow& sdl, const PresentTiming& timing, unsigned& caption_revision) {
        ScreenAccess access(screen_);
        {
            std::lock_guard<std::mutex> hold(retrace_lock_);
            presents_wait_for_blank_ = timing.presents_wait_for_blank;
            ++passes_started_;
        }
        retrace_signal_.notify_all();
        const bool rows_copied = copy_marked_rows(sdl, access);
        access.clear_marks();
        handle_events(sdl);
        refresh_keys(access, sdl.window);
        take_caption(sdl.window, caption_revision);
        return rows_copied;
    }

    // Close requests (the close button, the system menu's Close, Alt+F4) only join the typed
    // keys; they never close the window. A window uncovered or resized is shown again whole,
    // from the Screen, by the next pass.
    void handle_events(SdlWindow& sdl) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
                record_typed_key(close_request);
            } else if (event.type == SDL_WINDOWEVENT &&
                       (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                        event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
                sdl.whole_window_due = true;
            } else if (event.type == SDL_KEYDOWN) {
                record_typed_key(event.key.keysym.sym);
            }
        }
    }

    // The queue of typed keys, which the demo never reads: only the newest few are kept.
    void record_typed_key(int key) {
        if (typed_keys_.size() == typed_keys_kept) {
            typed_keys_.pop_front();
        }
        typed_keys_.push_back(key);
    }

    static constexpr int close_request = -1;  // the typed-key entry for a close request
    static constexpr std::size_t typed_keys_kept = 16;

    Screen& screen_;
    const WindowRequest request_;
    std::thread thread_;
    std::atomic<bool> stop_requested_{false};
    std::deque<int> typed_keys_;  // SDL key codes and close requests; presentation thread only

    // What wait_retrace needs to know, shared with the presentation thread.
    std::mutex retrace_lock_;
    std::condition_variable retrace_signal_;
    int refresh_rate_hz_ = 0;
    bool presents_wait_for_blank_ = false;
    unsigned long passes_started_ = 0;
};

void close_open_windows() {
    std::vector<WindowPresenter*> windows;
    {
        std::lock_guard<std::mutex> hold(open_windows_lock());
        windows = open_windows();
    }
    for (WindowPresenter* window : windows) {
        window->stop();
    }
}

OpenedScreen open_windowed_screen(int width, int height, int depth_bits,
                                  const WindowOptions& options, std::string video_driver) {
    const auto not_opened = [&](std::string reason) {
        return OpenedScreen{
            Failure{"open", "a " + std::to_string(width) + "x" + std::to_string(height) + " window",
                    std::move(reason)}};
    };
    if (width <= 0 || height <= 0) {
        return not_opened("a window needs a positive width and height");
    }
    if (options.scale < 1 || options.scale > largest_scale) {
        return not_opened("the scale must be 1 to " + std::to_string(largest_scale) + ", not " +
                          std::to_string(options.scale));
    }
    if (depth_bits != 32) {
        return not_opened("only 32-bit colour is offered, not " + std::to_string(depth_bits) +
                          "-bit");
    }
    auto screen = std::make_unique<Screen>(width, height);
    auto presenter =
        std::make_unique<WindowPresenter>(*screen, WindowRequest{options, std::move(video_driver)});
    if (const std::optional<Failure> failure = presenter->start()) {
        return not_opened(failure_text(*failure));
    }
    screen->attach_presenter(std::move(presenter));
    return screen;
}

}  // namespace

void set_caption(std::string_view caption) {
    StoredCaption& stored = stored_caption();
    std::lock_guard<std::mutex> hold(stored.lock);
    stored.text = first_characters(caption, caption_characters);
    ++stored.revision;
}

OpenedScreen open_screen(int width, int height, int depth_bits, const WindowOptions& options) {
    return open_windowed_screen(width, height, depth_bits, options, {});
}

OpenedScreen open_screen_with_video_driver(int width, int height, int depth_bits,
                                           const std::string& video_driver,
                                           const WindowOptions& options) {
    return open_windowed_screen(width, height, depth_bits, options, video_driver);
}
