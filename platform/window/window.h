#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/screen.h"

// Stores the first 127 characters of `caption` as the window's title; an open window takes it
// at once, a window opened later takes it when it opens.
void set_caption(std::string_view caption);

// How the window shows the Screen; the Screen itself and every drawing stay one to one.
struct WindowOptions {
    int scale = 1;            // 1..8: each Screen pixel is a scale × scale block of its colour
    bool fullscreen = false;  // the desktop's full screen, at the largest whole scale that fits
};

// Opens the Screen in a window of exactly scale·width × scale·height client pixels that cannot
// be resized (or in the desktop's full screen), black, centred and raised, created and serviced
// by the presentation thread. Fails where nothing would be shown (no display, or a video driver
// that shows nothing) and for a scale outside 1..8. Only 32-bit colour is offered.
OpenedScreen open_screen(int width, int height, int depth_bits, const WindowOptions& options = {});

// For tests: open_screen through the named SDL video driver, also one that shows nothing
// ("offscreen").
OpenedScreen open_screen_with_video_driver(int width, int height, int depth_bits,
                                           const std::string& video_driver,
                                           const WindowOptions& options = {});
