// X11 scales no displays for the program; a Wayland output scaled by a whole factor shows its
// logical size as the desktop mode and its pixel size as the largest mode. A fractional factor
// is left to SDL's own viewport, one to one as ever.

#include "platform/window/display_scale.h"

#include <SDL.h>

#include <cstring>

namespace {

int wayland_output_scale(int display_index) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "wayland") != 0) {
        return 1;
    }
    SDL_DisplayMode logical;
    SDL_DisplayMode pixels;
    if (SDL_GetDesktopDisplayMode(display_index, &logical) != 0 ||
        SDL_GetDisplayMode(display_index, 0, &pixels) != 0 || logical.w <= 0 ||
        pixels.w <= logical.w || pixels.w % logical.w != 0 ||
        pixels.h != logical.h * (pixels.w / logical.w)) {
        return 1;
    }
    return pixels.w / logical.w;
}

}  // namespace

int display_scale_factor(int display_index) {
    return wayland_output_scale(display_index);
}

int display_pixels_per_unit(int display_index) {
    return wayland_output_scale(display_index);
}
