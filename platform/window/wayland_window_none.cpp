#include "platform/window/wayland_window.h"

// For builds whose SDL shows windows through no Wayland compositor.

void end_program_if_compositor_gone(SDL_Window*) {}
