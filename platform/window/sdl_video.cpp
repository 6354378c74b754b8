#include "platform/window/sdl_video.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/window/quiet_stderr.h"

namespace {

// The value of environment variable `name`, empty when it is unset.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The drivers SDL may try when the caller named none. Without WAYLAND_DISPLAY there is no
// compositor to find, and trying one only makes libwayland print a complaint of its own beside
// ours; a driver named in SDL's own environment variable is left to SDL.
std::string drivers_to_try() {
    if (!environment("SDL_VIDEODRIVER").empty() || !environment("WAYLAND_DISPLAY").empty()) {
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

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Why SDL settled for a driver that shows nothing, in the user's terms.
std::string no_display_reason() {
    const std::string_view x11 = environment("DISPLAY");
    const std::string_view wayland = environment("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    const std::string x11_display = "the X display " + quoted(x11) + " (DISPLAY)";
    const std::string wayland_display =
        "the Wayland display " + quoted(wayland) + " (WAYLAND_DISPLAY)";
    if (wayland.empty()) {
        return "no display: " + x11_display + " could not be opened";
    }
    if (x11.empty()) {
        return "no display: " + wayland_display + " could not be opened";
    }
    return "no display: neither " + x11_display + " nor " + wayland_display + " could be opened";
}

}  // namespace

bool shows_nothing(std::string_view video_driver) {
    return video_driver == "offscreen" || video_driver == "dummy" || video_driver == "evdev";
}

SdlVideo::~SdlVideo() {
    if (started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

Result<> SdlVideo::start(const std::string& video_driver) {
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
    {
        // What the drivers tried on the way print (libwayland without a compositor, libdecor
        // without its plugin) is no news to the user: SDL's own reason says what went wrong.
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return Failure{"start", "SDL video", SDL_GetError()};
        }
    }
    started_ = true;
    // Without a display SDL quietly settles for such a driver, and the demo would run unseen.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!video_driver.empty() || !shows_nothing(driver)) {
        return {};
    }
    if (!environment("SDL_VIDEODRIVER").empty()) {
        return Failure{{}, {}, "SDL's video driver " + quoted(driver) + " shows nothing"};
    }
    return Failure{{}, {}, no_display_reason()};
}
