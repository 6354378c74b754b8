#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/screen.h"
#include "platform/window/window_options.h"

// The window library: the only one that shows the Screen through SDL. It owns the window (how
// it shows the Screen in window_options.h), its presentation thread (presentation_thread.*),
// the window's creation (window_creation.*), its events (window_events.*) and full-screen
// toggle (fullscreen_toggle.*), the key states it hands the Screen (key_states.*; the key map
// in keymap.*), the closing of windows still up at exit (close_at_exit.*), the three ways rows
// reach the window (present_path.h: the window's own surface, SDL's renderer, and under Wayland
// only buffers shared with the compositor in wayland_present.*; the blit the first and the last
// share in screen_blit.*), where the Screen sits in the window (screen_placement.*), the pacing
// of presents and wait_retrace (present_timing.*) and of the frames (frame_pace.*), SDL video's
// start (sdl_video.*), the caption (caption.*), the quieting of SDL's drivers' stderr
// (quiet_stderr.*; nothing to quiet on Windows) and, under X11 only, what it asks of the X server,
// a screen saver host's window among it (x11_window.*), and, under Wayland only, of the compositor
// (wayland_window.*), with the one line both say when the display goes away (display_lost.*). It
// uses the graphics library's Screen and the result library's Result, SDL, and libwayland-client.

// The characters of a caption that the window's title keeps.
inline constexpr int caption_characters = 127;

// Stores the first caption_characters characters of `caption` as the window's title; an open
// window takes it at once, a window opened later takes it when it opens.
void set_caption(std::string_view caption);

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
