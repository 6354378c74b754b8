/*
 * Finds the whole-number scale and centred position of a Screen within an area.
 */
#include "platform/window/screen_placement.h"

#include <algorithm>

ScreenPlacement place_screen(int area_width, int area_height, int screen_width, int screen_height) {
    // The tighter direction decides: 320x200 in 1000x500 gives min(3, 2) = 2, left 180 and top 50.
    const int scale = std::max(1, std::min(area_width / screen_width, area_height / screen_height));
    return {scale, (area_width - screen_width * scale) / 2,
            (area_height - screen_height * scale) / 2};
}
