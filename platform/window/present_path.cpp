#include "platform/window/present_path.h"

#include <SDL.h>

#include <string_view>

#include "platform/window/sdl_video.h"
#include "platform/window/x11_window.h"

void limit_software_opengl_threads() {
    // llvmpipe's pool of a thread per core costs more than it saves on one small texture; no
    // other driver reads the variable, and a value the user set stays.
    SDL_setenv("LP_NUM_THREADS", "0", 0);
}

// Where OpenGL is a software rasteriser, or nobody sees the window, blitting onto the window's
// own surface does the work for a fraction of the time, threads and memory of a renderer, and
// there is no blank to wait for either way; under Wayland, buffers shared with the compositor
// do the same. The X server's extensions tell before OpenGL is loaded; elsewhere (XWayland,
// Wayland) only the renderer obtained tells. A renderer named in SDL's hint is used as named.
Result<std::unique_ptr<PresentPath>> choose_present_path(SDL_Window* window, int width, int height,
                                                         int refresh_rate_hz, int largest_scale) {
    // Only where the refresh rate is known can the presents' spacing tell whether they wait
    // for the blank; elsewhere asking them to would only slow the passes down.
    const bool wait_for_blank = refresh_rate_hz > 0;
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        return present_through_renderer(window, width, height, wait_for_blank, largest_scale);
    }
    if (shows_nothing(SDL_GetCurrentVideoDriver()) || opengl_is_software_only(window)) {
        return present_on_window_surface(window, largest_scale);
    }
    Result<std::unique_ptr<PresentPath>> renderer =
        present_through_renderer(window, width, height, wait_for_blank, largest_scale);
    if (!renderer || !renderer_draws_in_software(window)) {
        return renderer;
    }
    renderer->reset();  // before the surface: SDL shows a window through one or the other
    // SDL's Wayland driver has no surface of its own (it would draw one through a renderer):
    // buffers shared with the compositor take its place.
    const bool wayland = std::string_view(SDL_GetCurrentVideoDriver()) == "wayland";
    if (Result<std::unique_ptr<PresentPath>> surface =
            wayland ? present_on_wayland_surface(window, height)
                    : present_on_window_surface(window, largest_scale)) {
        return surface;
    }
    // A driver without a surface of its own shows it through the renderer anyway.
    return present_through_renderer(window, width, height, wait_for_blank, largest_scale);
}
