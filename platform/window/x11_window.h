#pragma once

#include <cstdint>

#include "platform/result/result.h"

struct SDL_Window;

// What the window needs of the X server beneath SDL; off X11 none has any effect. Xlib is
// reached through the copy that SDL has loaded, so nothing here links it. The build takes
// x11_window.cpp where SDL may show windows through X11, x11_window_none.cpp elsewhere.

// True where `window` is shown by an X server that offers OpenGL only through a software
// rasteriser: one with no direct rendering (DRI3, DRI2) and no vendor GLX of its own. Asking
// OpenGL itself would load the rasteriser with its threads and memory for the rest of the run.
bool opengl_is_software_only(SDL_Window* window);

// From now on, when the X server reports `window` destroyed under the program (another client
// closed it), or the connection to the display is lost, the program ends at once with status 1
// and one line on stderr saying so, in place of Xlib's report. A null window, passed before the
// program removes its own, watches none.
void end_program_when_gone(SDL_Window* window);

// The X window `id` (0: the root window of DISPLAY) that another program owns, a screen saver
// host's, as an SDL window that draws into it; only its size changes and exposures are asked
// for, no input. From now on the program ends at once, silently and with status 0, when that
// window is destroyed. Fails, saying why, where there is no such window or it takes no drawing.
// On Windows (host_window_windows.cpp) `id` is the handle of a screen saver's preview window.
Result<SDL_Window*> adopt_host_window(std::uint32_t id);
