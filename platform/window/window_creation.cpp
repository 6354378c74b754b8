#include "platform/window/window_creation.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "platform/window/display_scale.h"
#include "platform/window/quiet_stderr.h"
#include "platform/window/screen_placement.h"
#include "platform/window/x11_window.h"

namespace {

// A window's side in the display's units for `pixels` of the display, rounded up.
int units_for_pixels(int pixels, int pixels_per_unit) {
    return (pixels + pixels_per_unit - 1) / pixels_per_unit;
}

}  // namespace

WindowFit fit_to_display(int requested_scale, int width, int height, int display_index) {
    if (requested_scale == display_scale) {
        requested_scale = display_scale_factor(display_index);
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(display_index, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return {requested_scale == fitting_scale ? 1 : requested_scale, 0, 0};
    }
    const int pixels_per_unit = display_pixels_per_unit(display_index);
    usable.w *= pixels_per_unit;
    usable.h *= pixels_per_unit;
    const int fitting =
        std::min(place_screen(usable.w, usable.h, width, height).scale, largest_window_scale);
    const int scale =
        requested_scale == fitting_scale ? fitting : std::min(requested_scale, fitting);
    return {scale, usable.w, usable.h};
}

void follow_display_scale(const ShownWindow& shown) {
    if (!shown.follows_display_scale ||
        (SDL_GetWindowFlags(shown.window) & SDL_WINDOW_FULLSCREEN) != 0) {
        return;
    }
    const int display_index = SDL_GetWindowDisplayIndex(shown.window);
    const int scale =
        fit_to_display(display_scale, shown.screen_width, shown.screen_height, display_index).scale;
    const int pixels_per_unit = display_pixels_per_unit(display_index);
    const int width = units_for_pixels(shown.screen_width * scale, pixels_per_unit);
    const int height = units_for_pixels(shown.screen_height * scale, pixels_per_unit);
    int shown_width = 0;
    int shown_height = 0;
    SDL_GetWindowSize(shown.window, &shown_width, &shown_height);
    if (shown_width == width && shown_height == height) {
        return;
    }
    SDL_SetWindowSize(shown.window, width, height);
    SDL_SetWindowPosition(shown.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display_index),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display_index));
}

ShownWindow::~ShownWindow() {
    end_program_when_gone(nullptr);
    path.reset();
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
}

namespace {

// A window of the program's own, captioned, centred and raised, `scale` times the Screen's
// size in the display's pixels. Where a unit spans several pixels (a scaled Wayland output),
// SDL is asked for buffers of the pixel size, so that nothing stretches them.
Result<> create_own_window(ShownWindow& shown, const Screen& screen, const WindowOptions& options,
                           int scale, const std::string& caption) {
    const int pixels_per_unit = display_pixels_per_unit(0);
    const Uint32 flags = SDL_WINDOW_SHOWN |
                         (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) |
                         (pixels_per_unit > 1 ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    {
        const QuietStderr quiet;  // libdecor's lines about its plugins
        shown.window =
            SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             units_for_pixels(screen.width() * scale, pixels_per_unit),
                             units_for_pixels(screen.height() * scale, pixels_per_unit), flags);
    }
    if (shown.window == nullptr) {
        return Failure{"create", "the window", SDL_GetError()};
    }
    shown.follows_display_scale = options.scale == display_scale;
    shown.screen_width = screen.width();
    shown.screen_height = screen.height();
    SDL_RaiseWindow(shown.window);
    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    return {};
}

// The area every display together covers; the first display's where none tells.
SDL_Rect bounds_of_every_display() {
    SDL_Rect covered{0, 0, 0, 0};
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_UnionRect(&covered, &bounds, &covered);
        }
    }
    return covered;
}

// Borderless over every display, on top, the pointer hidden, noting where the pointer is so
// that only a real move ends it.
Result<> create_screen_saver_window(ShownWindow& shown, const std::string& caption) {
    const SDL_Rect covered = bounds_of_every_display();
    shown.window =
        SDL_CreateWindow(caption.c_str(), covered.x, covered.y, covered.w, covered.h,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    if (shown.window == nullptr) {
        return Failure{"create", "the screen saver's window", SDL_GetError()};
    }
    SDL_RaiseWindow(shown.window);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_GetGlobalMouseState(&shown.pointer_x, &shown.pointer_y);
    shown.ends_on_input = true;
    return {};
}

// The host's window as it is: neither captioned, moved, raised nor given a pointer of ours.
Result<> adopt_window(ShownWindow& shown, const HostWindow& host) {
    Result<SDL_Window*> adopted = adopt_host_window(host.id);
    if (!adopted) {
        return adopted.failure();
    }
    shown.window = *adopted;
    shown.hosted = true;
    return {};
}

}  // namespace

Result<> create_window(ShownWindow& shown, const Screen& screen, const WindowOptions& options,
                       int scale, const std::string& caption) {
    Result<> created;
    if (options.host_window) {
        created = adopt_window(shown, *options.host_window);
    } else if (options.screen_saver) {
        created = create_screen_saver_window(shown, caption);
    } else {
        created = create_own_window(shown, screen, options, scale, caption);
    }
    RETURN_IF_FAILED(created);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(shown.window), &mode) == 0) {
        shown.refresh_rate_hz = std::max(mode.refresh_rate, 0);
    }
    // A host's window is shown at the scale asked for as the largest; the program's own at
    // whatever its size allows.
    const int largest_scale = !shown.hosted                    ? unlimited_scale
                              : options.scale == fitting_scale ? largest_window_scale
                                                               : options.scale;
    Result<std::unique_ptr<PresentPath>> path = choose_present_path(
        shown.window, screen.width(), screen.height(), shown.refresh_rate_hz, largest_scale);
    // Only now: a renderer may have had SDL make the window anew.
    end_program_when_gone(shown.window);
    RETURN_IF_FAILED(path);
    shown.path = std::move(*path);
    return {};
}
