#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/window/present_path.h"
#include "platform/window/screen_blit.h"
#include "platform/window/screen_placement.h"

namespace {

// Blits the changed rows onto the window's surface, each pixel a block of the scale, and puts
// only the areas they cover; there is no blank to wait for.
class SurfacePresent final : public PresentPath {
public:
    SurfacePresent(SDL_Window* window, int largest_scale)
        : window_(window), largest_scale_(largest_scale) {}

    void begin_pass(bool whole) override {
        whole_ = whole;
        if (!whole) {
            return;
        }
        // The surface is made anew after a resize; the borders round the Screen are black.
        if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        }
    }

    void copy_rows(ConstPixelView screen, int first_row, int row_count) override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            return;
        }
        if (const std::optional<SDL_Rect> shown =
                blit_screen_rows(screen, first_row, row_count, surface, largest_scale_)) {
            changed_areas_.push_back(*shown);
        }
    }

    void present() override {
        if (whole_) {
            SDL_UpdateWindowSurface(window_);
        } else if (!changed_areas_.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, changed_areas_.data(),
                                         static_cast<int>(changed_areas_.size()));
        }
        changed_areas_.clear();
    }

    bool presents_may_wait_for_blank() const override { return false; }

    bool copies_rows_unscaled(int screen_width, int screen_height) const override {
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        return surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888 &&
               !SDL_MUSTLOCK(surface) &&
               place_screen(surface->w, surface->h, screen_width, screen_height, largest_scale_)
                       .scale == 1;
    }

private:
    SDL_Window* window_;
    const int largest_scale_;
    std::vector<SDL_Rect> changed_areas_;  // of the surface, since the last present
    bool whole_ = false;                   // this pass shows the whole window
};

}  // namespace

Result<std::unique_ptr<PresentPath>> present_on_window_surface(SDL_Window* window,
                                                               int largest_scale) {
    // Else SDL asks OpenGL whether to draw the window's surface through it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window) == nullptr) {
        return Failure{"draw into", "the window", SDL_GetError()};
    }
    return std::unique_ptr<PresentPath>(std::make_unique<SurfacePresent>(window, largest_scale));
}
