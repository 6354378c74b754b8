/*
 * Wraps the asked rows of the Screen in a temporary SDL surface, without copying them, and scales
 * that onto the target.
 */
#include "platform/window/screen_blit.h"

#include <SDL.h>

#include "platform/window/screen_placement.h"

std::optional<SDL_Rect> blit_screen_rows(ScreenAccess& access, int first_row, int row_count,
                                         SDL_Surface* target) {
    // The top byte of a Colour is no alpha (a loaded picture may carry anything there).
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(
        access.row(first_row), access.width(), row_count, 32,
        access.width() * static_cast<int>(sizeof(Colour)), SDL_PIXELFORMAT_RGB888);
    if (rows == nullptr) {
        return std::nullopt;
    }
    const ScreenPlacement placement =
        place_screen(target->w, target->h, access.width(), access.height());
    // With top 20 and scale 3, five rows from row 10 start at y 50 and cover 15 lines.
    SDL_Rect area{placement.left, placement.top + first_row * placement.scale,
                  access.width() * placement.scale, row_count * placement.scale};
    const SDL_Rect whole_target{0, 0, target->w, target->h};
    SDL_Rect shown;
    // A Screen larger than the target reaches past its edges, so the area is cut to the target
    // before callers use it.
    const bool drawn = SDL_BlitScaled(rows, nullptr, target, &area) == 0 &&
                       SDL_IntersectRect(&area, &whole_target, &shown) == SDL_TRUE;
    // Frees only the wrapper; the pixels stay the Screen's.
    SDL_FreeSurface(rows);
    if (!drawn) {
        return std::nullopt;
    }
    return shown;
}
