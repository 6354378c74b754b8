#include "platform/window/screen_blit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/pixel_view.h"

namespace {

// Odd sizes, so that rows end in pixels the wide kernels take one at a time.
constexpr int screen_width = 67;
constexpr int screen_height = 29;
constexpr Colour target_fill = 0xDEADBEEF;  // what no scaled pixel leaves

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface make_target(int width, int height) {
    Surface target(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888),
                   &SDL_FreeSurface);
    SDL_FillRect(target.get(), nullptr, target_fill);
    return target;
}

// Nearest-neighbour scaling as SDL does it, the way the rows were put before.
std::optional<SDL_Rect> blit_scaled_by_sdl(ConstPixelView screen, int first_row, int row_count,
                                           SDL_Surface* target) {
    SDL_Surface* rows = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<Colour*>(screen.row(first_row)), screen.width, row_count, 32,
        screen.stride * static_cast<int>(sizeof(Colour)), SDL_PIXELFORMAT_RGB888);
    const ScreenPlacement placement =
        place_screen(target->w, target->h, screen.width, screen.height);
    SDL_Rect area{placement.left, placement.top + first_row * placement.scale,
                  screen.width * placement.scale, row_count * placement.scale};
    const SDL_Rect whole_target{0, 0, target->w, target->h};
    SDL_Rect shown;
    const bool drawn = SDL_BlitScaled(rows, nullptr, target, &area) == 0 &&
                       SDL_IntersectRect(&area, &whole_target, &shown) == SDL_TRUE;
    SDL_FreeSurface(rows);
    return drawn ? std::optional<SDL_Rect>(shown) : std::nullopt;
}

// The first pixel where the two surfaces differ, as text; empty where none does.
std::string first_difference(const SDL_Surface& ours, const SDL_Surface& sdl) {
    for (int row = 0; row < ours.h; ++row) {
        const auto* our_row = reinterpret_cast<const Colour*>(
            static_cast<const unsigned char*>(ours.pixels) + row * ours.pitch);
        const auto* sdl_row = reinterpret_cast<const Colour*>(
            static_cast<const unsigned char*>(sdl.pixels) + row * sdl.pitch);
        for (int column = 0; column < ours.w; ++column) {
            if (our_row[column] != sdl_row[column]) {
                return "(" + std::to_string(column) + ", " + std::to_string(row) +
                       "): " + std::to_string(our_row[column]) + " against " +
                       std::to_string(sdl_row[column]);
            }
        }
    }
    return "";
}

bool same_rect(const std::optional<SDL_Rect>& a, const std::optional<SDL_Rect>& b) {
    return a.has_value() == b.has_value() &&
           (!a || (a->x == b->x && a->y == b->y && a->w == b->w && a->h == b->h));
}

struct RowRun {
    int first_row;
    int row_count;
};

// At every whole scale the rows put are SDL's nearest-neighbour pixels, top byte included, and
// nothing else of the target is touched: for a few changed runs of rows (the first and the last
// row among them) and for the whole Screen, on targets with borders round it; at scale 1 also
// on a target smaller than the Screen, which cuts it on every side.
TEST(ScreenBlit, EqualsNearestNeighbourAtEveryScale) {
    std::vector<Colour> pixels(static_cast<std::size_t>(screen_width) * screen_height);
    std::mt19937 noise(20270103);
    for (Colour& pixel : pixels) {
        pixel = static_cast<Colour>(noise());
    }
    const ConstPixelView screen{pixels.data(), screen_width, screen_height, screen_width};
    const std::vector<RowRun> changed_rows{{0, 1}, {5, 4}, {13, 1}, {screen_height - 2, 2}};
    const std::vector<RowRun> whole_screen{{0, screen_height}};
    struct Case {
        int scale;
        int target_width;
        int target_height;
    };
    std::vector<Case> cases{{1, screen_width - 16, screen_height - 5}};
    for (int scale = 1; scale <= 8; ++scale) {
        // Borders of odd widths left and right, top and bottom.
        cases.push_back({scale, screen_width * scale + 7, screen_height * scale + 3});
    }
    for (const Case& tried : cases) {
        for (const auto& [rows_name, runs] :
             {std::pair{"changed rows", changed_rows}, std::pair{"whole Screen", whole_screen}}) {
            SCOPED_TRACE("scale " + std::to_string(tried.scale) + ", " +
                         std::to_string(tried.target_width) + "x" +
                         std::to_string(tried.target_height) + ", " + rows_name);
            const Surface ours = make_target(tried.target_width, tried.target_height);
            const Surface sdl = make_target(tried.target_width, tried.target_height);
            for (const RowRun& run : runs) {
                EXPECT_TRUE(
                    same_rect(blit_screen_rows(screen, run.first_row, run.row_count, ours.get()),
                              blit_scaled_by_sdl(screen, run.first_row, run.row_count, sdl.get())));
            }
            EXPECT_EQ(first_difference(*ours, *sdl), "");
        }
    }
}

}  // namespace
