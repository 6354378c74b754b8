#pragma once

#include <memory>

#include "platform/graphics/screen.h"
#include "platform/result/result.h"

struct SDL_Window;

// How the Screen's marked rows reach the window, at the largest whole scale up to a limit that
// fits its client area, centred on black (place_screen). A path lives and dies on the
// presentation thread.
class PresentPath {
public:
    virtual ~PresentPath() = default;

    // Starts a pass; `whole` when the window is to be shown whole, borders and all (new,
    // uncovered or resized).
    virtual void begin_pass(bool whole) = 0;
    // Copies rows first_row .. first_row + row_count − 1 of `screen`, the Screen's pixels as the
    // pass copied them out, to where they are shown.
    virtual void copy_rows(ConstPixelView screen, int first_row, int row_count) = 0;
    // Shows what the pass copied.
    virtual void present() = 0;
    // Whether the presents were asked to wait for the vertical blank.
    virtual bool presents_may_wait_for_blank() const = 0;
    // Whether copy_rows, for a Screen of this size, does no more than copy the rows out would
    // (unscaled, in the Screen's own layout): then the pass calls it with the Screen's own pixels
    // under the screen lock, and each row is copied once rather than twice.
    virtual bool copies_rows_unscaled(int /*screen_width*/, int /*screen_height*/) const {
        return false;
    }
};

// The window's own surface, blitted onto, and only the changed areas put: no OpenGL at all.
Result<std::unique_ptr<PresentPath>> present_on_window_surface(SDL_Window* window,
                                                               int largest_scale);

// Buffers in memory shared with the Wayland compositor, attached to SDL's own surface of the
// window, and only the changed areas damaged: no OpenGL at all. Only under SDL's Wayland driver;
// `screen_height` is the Screen's, whose rows each buffer keeps track of.
Result<std::unique_ptr<PresentPath>> present_on_wayland_surface(SDL_Window* window,
                                                                int screen_height);

// SDL's renderer, showing a texture the rows are copied into; its presents are asked to wait
// for the vertical blank when `wait_for_blank`.
Result<std::unique_ptr<PresentPath>> present_through_renderer(SDL_Window* window, int width,
                                                              int height, bool wait_for_blank,
                                                              int largest_scale);

// True where the renderer just made on this thread draws through OpenGL on the CPU (Mesa's
// llvmpipe, softpipe or swrast).
bool renderer_draws_in_software(SDL_Window* window);

// Keeps OpenGL drawn on the CPU, should it come to that, on the thread that asks for it. Before
// SDL video starts: some drivers (Wayland) load OpenGL as the window is made.
void limit_software_opengl_threads();

// The cheap path where it shows the same, else the renderer: see present_path.cpp. The Screen
// is shown at no larger a scale than `largest_scale`; the Wayland path knows no limit, being
// for windows of the program's own.
Result<std::unique_ptr<PresentPath>> choose_present_path(SDL_Window* window, int width, int height,
                                                         int refresh_rate_hz, int largest_scale);
