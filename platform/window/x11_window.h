#pragma once

struct SDL_Window;

// What the window needs of the X server beneath SDL; off X11 neither has any effect. Xlib is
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
