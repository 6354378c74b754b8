#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// How a window shows the Screen, apart from window.h so that the window's own files take the
// options without the header that includes them.

inline constexpr int largest_window_scale = 8;
// As WindowOptions::scale: the largest whole scale, up to 8, that fits the display's usable
// area.
inline constexpr int fitting_scale = 0;
// As WindowOptions::scale: the whole scale nearest the display's own scale factor, halves up
// (125 % gives 1, 150 % and 200 % give 2), reduced to fit its usable area; taken again when the
// window moves to a display of another factor. 1 where the system has no such factor (X11).
inline constexpr int display_scale = -1;

// As WindowOptions::frame_rate: a frame at every vertical blank, the display's own pace.
inline constexpr int display_frame_rate = 0;
inline constexpr int lowest_frame_rate = 1;
inline constexpr int highest_frame_rate = 1000;

// A window that another program owns (a screen saver host's), for the Screen to be drawn into.
struct HostWindow {
    // The X window's number, 0: the root window of the display; on Windows the handle of a
    // screen saver's preview window.
    std::uint32_t id = 0;
};

// How the window shows the Screen; the Screen itself and every drawing stay one to one.
struct WindowOptions {
    // 1..8: each Screen pixel is a scale × scale block of its colour; one that does not fit the
    // display's usable area gives way to the largest that does. Or fitting_scale, or
    // display_scale.
    int scale = display_scale;
    bool fullscreen = false;  // the desktop's full screen, at the largest whole scale that fits
    // Told, once the window is up, when a scale of 1..8 did not fit: the scale used instead and
    // the usable area in pixels.
    std::function<void(int shown_scale, int area_width, int area_height)> scale_reduced = {};
    // Set: no window of its own. The Screen is drawn into this one through X11, at the largest
    // whole scale up to `scale` (fitting_scale: up to 8) that fits it, at least 1, centred on
    // black, following its size. It takes no input (every key reads as up), grabs nothing, and
    // the program ends at once with status 0 when the window is destroyed.
    std::optional<HostWindow> host_window = std::nullopt;
    // A screen saver's window: borderless over every display, the pointer hidden, the Screen at
    // the largest whole scale that fits, centred on black. The program ends at once with status
    // 0 on a key press, a mouse button, or the pointer moving more than a few pixels.
    bool screen_saver = false;
    // The frames a second that wait_retrace paces the drawing at, lowest_frame_rate to
    // highest_frame_rate, each frame shown at the first vertical blank at or after its time;
    // or display_frame_rate (frame_pace.h).
    int frame_rate = display_frame_rate;
};
