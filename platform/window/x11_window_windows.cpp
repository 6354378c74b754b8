// No X server beneath SDL on Windows: nothing to probe, nothing to watch. The window is drawn
// through SDL's renderer (Direct3D), with its vsync where the display tells its refresh rate.

#include "platform/window/x11_window.h"

bool opengl_is_software_only(SDL_Window*) {
    return false;
}

void end_program_when_gone(SDL_Window*) {}
