#pragma once

#include <limits>

// Where the Screen sits in a window's client area: every pixel a scale × scale block, the
// whole centred; the scale is the largest whole one up to `largest_scale` that fits, but at
// least 1.

// No limit to the scale but the area's size.
inline constexpr int unlimited_scale = std::numeric_limits<int>::max();

struct ScreenPlacement {
    int scale = 1;
    int left = 0;  // negative where the area is smaller than the Screen
    int top = 0;
};

ScreenPlacement place_screen(int area_width, int area_height, int screen_width, int screen_height,
                             int largest_scale = unlimited_scale);
