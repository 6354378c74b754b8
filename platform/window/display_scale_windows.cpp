// Windows tells a program that is aware of display scaling (its manifest says so) each
// display's DPI; 96 is 100 %.

#include "platform/window/display_scale.h"

#include <SDL.h>

#include <algorithm>

#include "platform/graphics/geometry.h"

namespace {

constexpr float unscaled_dpi = 96.0F;

}  // namespace

int display_scale_factor(int display_index) {
    float horizontal_dpi = 0.0F;
    if (SDL_GetDisplayDPI(display_index, nullptr, &horizontal_dpi, nullptr) != 0) {
        return 1;
    }
    return std::max(round_coordinate(horizontal_dpi / unscaled_dpi), 1);
}

int display_pixels_per_unit(int /*display_index*/) {
    return 1;
}
