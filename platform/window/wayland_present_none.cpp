#include "platform/window/present_path.h"

// For builds whose SDL shows windows through no Wayland compositor.

Result<std::unique_ptr<PresentPath>> present_on_wayland_surface(SDL_Window*, int) {
    return Failure{"reach", "the window's Wayland surface", "no Wayland in this build"};
}
