#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/screen.h"

// The window room: the only one that shows the Screen through SDL. It owns the window, its
// presentation thread (presentation_thread.*), the window's creation (window_creation.*), its
// events (window_events.*) and full-screen toggle (fullscreen_toggle.*), the key states it
// hands the Screen (key_states.*; the key map in keymap.*), the closing of windows still up at
// exit (close_at_exit.*), the three ways rows reach the window (present_path.h: the window's
// own surface, SDL's renderer, and under Wayland only buffers shared with the compositor in
// wayland_present.*; the blit the first and the last share in screen_blit.*), where the Screen
// sits in the window (screen_placement.*), the pacing of presents and wait_retrace
// (present_timing.*) and of the frames (frame_pace.*), SDL video's start (sdl_video.*), the caption
// (caption.*), the quieting of SDL's drivers' stderr (quiet_stderr.*; nothing to quiet on Windows)
// and, under X11 only, what it asks of the X server, a screen saver host's window among it
// (x11_window.*), and, under Wayland only, of the compositor (wayland_window.*), with the one line
// both say when the display goes away (display_lost.*). It uses the graphics room's Screen and the
// result room's Result, SDL, and libwayland-client.

// The characters of a caption that the window's title keeps.
inline constexpr int caption_characters = 127;

// Stores the first caption_characters characters of `caption` as the window's title; an open
// window takes it at once, a window opened later takes it when it opens.
void set_caption(std::string_view caption);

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

// Opens the Screen in a window of exactly scale·width × scale·height client pixels that cannot
// be resized (or in the desktop's full screen), black, centred and raised, created and serviced
// by the presentation thread. F11 and Alt+Enter switch between the window and full screen;
// whenever the window is larger than that (full screen, or made so by the window manager), the
// Screen is shown centred at the largest whole scale that fits, on black. Fails where nothing
// would be shown (no display, or a video driver that shows nothing), for a scale outside 1..8
// that is neither fitting_scale nor display_scale, and for a frame rate outside its range that
// is not display_frame_rate. Only 32-bit colour is offered.
OpenedScreen open_screen(int width, int height, int depth_bits, const WindowOptions& options = {});

// For tests: open_screen through the named SDL video driver, also one that shows nothing
// ("offscreen").
OpenedScreen open_screen_with_video_driver(int width, int height, int depth_bits,
                                           const std::string& video_driver,
                                           const WindowOptions& options = {});
