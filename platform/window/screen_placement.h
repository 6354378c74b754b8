#pragma once

// Where the Screen sits in a window's client area: every pixel a scale × scale block, the
// whole centred; the scale is the largest whole one that fits, but at least 1.
struct ScreenPlacement {
    int scale = 1;
    int left = 0;  // negative where the area is smaller than the Screen
    int top = 0;
};

ScreenPlacement place_screen(int area_width, int area_height, int screen_width, int screen_height);
