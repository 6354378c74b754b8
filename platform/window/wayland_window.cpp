#include "platform/window/wayland_window.h"

#include <SDL.h>
// Without Xlib's headers, whose Screen would clash with ours; only the Wayland part of the
// window's details is read here.
#undef SDL_VIDEO_DRIVER_X11
#include <SDL_syswm.h>
#include <wayland-client.h>

#include "platform/window/display_lost.h"

void end_program_if_compositor_gone(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return;
    }
    if (wl_display_get_error(info.info.wl.display) != 0) {
        end_program_display_lost();
    }
}
