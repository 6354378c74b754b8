#include "platform/window/x11_window.h"

// For builds whose SDL shows windows through no X server.

bool opengl_is_software_only(SDL_Window*) {
    return false;
}

void end_program_when_gone(SDL_Window*) {}
