/*
 * Draws a band of Screen rows, enlarged, onto an SDL surface and reports the visible part of what
 * it covered. The placement is worked out from the target's size on each call, so bands drawn
 * separately line up. The target's pixel format then decides between the direct row scaler and
 * SDL's converting blit.
 */
#include "platform/window/screen_blit.h"

#include <SDL.h>

#include "platform/graphics/scale_rows.h"
#include "platform/window/screen_placement.h"

namespace {

// SDL scales and converts the rows itself, pixel by pixel, for a target of another layout.
bool convert_screen_rows(ConstPixelView screen, int first_row, int row_count, SDL_Surface* target,
                         SDL_Rect& area) {
    // The top byte of a Colour is no alpha (a loaded picture may carry anything there).
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Colour*>(screen.row(first_row)), screen.width, row_count, 32,
        screen.stride * static_cast<int>(sizeof(Colour)), SDL_PIXELFORMAT_RGB888);
    if (rows == nullptr) {
        return false;
    }
    const bool drawn = SDL_BlitScaled(rows, nullptr, target, &area) == 0;
    // Frees only the surface's header; the pixels still belong to the Screen.
    SDL_FreeSurface(rows);
    return drawn;
}

bool scale_screen_rows(ConstPixelView screen, int first_row, int row_count, SDL_Surface* target,
                       const ScreenPlacement& placement) {
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        return false;
    }
    // Built after the lock, since a surface that needs locking has valid pixels only while locked.
    // The pitch is in bytes and the view counts in Colours, hence the division.
    const PixelView pixels{static_cast<Colour*>(target->pixels), target->w, target->h,
                           target->pitch / static_cast<int>(sizeof(Colour))};
    // Takes the corner of the whole Screen, not of this band, together with first_row.
    scale_rows(screen, first_row, row_count, pixels, placement.scale, placement.left,
               placement.top);
    if (SDL_MUSTLOCK(target)) {
        SDL_UnlockSurface(target);
    }
    return true;
}

}  // namespace

std::optional<SDL_Rect> blit_screen_rows(ConstPixelView screen, int first_row, int row_count,
                                         SDL_Surface* target, int largest_scale) {
    const ScreenPlacement placement =
        place_screen(target->w, target->h, screen.width, screen.height, largest_scale);
    // With scale 3 and top 50, rows 10 to 13 start at y = 50 + 10 * 3 = 80 and are 12 pixels high.
    SDL_Rect area{placement.left, placement.top + first_row * placement.scale,
                  screen.width * placement.scale, row_count * placement.scale};
    const SDL_Rect whole_target{0, 0, target->w, target->h};
    SDL_Rect shown;
    // Clipped before drawing because SDL_BlitScaled may overwrite area. An empty band ends here
    // too.
    if (SDL_IntersectRect(&area, &whole_target, &shown) != SDL_TRUE) {
        return std::nullopt;
    }
    const bool drawn = target->format->format == SDL_PIXELFORMAT_RGB888
                           ? scale_screen_rows(screen, first_row, row_count, target, placement)
                           : convert_screen_rows(screen, first_row, row_count, target, area);
    if (!drawn) {
        return std::nullopt;
    }
    return shown;
}
