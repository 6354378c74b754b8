#pragma once

// Straightforward versions of the drawing operations: one pixel and one channel at a time, every
// pixel checked against the target's bounds, no shared clipping. They are the oracle that the
// platform's fast paths are tested against and the baseline that the benchmark measures them by.
// Only the coordinate rounding is shared, since it has tests of its own. The demo's curves and
// colour wheel are worked out here from their formulas, so that a wrong curve in the demo
// cannot agree with itself.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/graphics/colour.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/font_glyphs.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/screen.h"

namespace reference {

// floor(numerator / 256), spelt out rather than shifted.
inline int floor_div_256(int numerator) {
    int quotient = numerator / 256;
    if (numerator % 256 != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

inline Colour blend_pixel(Colour destination, Colour source, int alpha) {
    const int a = alpha + 1;
    const auto channel = [&](int s, int d) { return d + floor_div_256((s - d) * a); };
    return make_colour(channel(red_of(source), red_of(destination)),
                       channel(green_of(source), green_of(destination)),
                       channel(blue_of(source), blue_of(destination)));
}

inline bool on_screen(const ScreenAccess& access, std::int64_t column, std::int64_t row) {
    return column >= 0 && column < access.width() && row >= 0 && row < access.height();
}

inline void put_image(Screen& screen, float x, float y, const Image& source, int x1, int y1, int x2,
                      int y2, PutMode mode, int alpha = 0) {
    x1 = std::clamp(x1, 0, source.width - 1);
    x2 = std::clamp(x2, 0, source.width - 1);
    y1 = std::clamp(y1, 0, source.height - 1);
    y2 = std::clamp(y2, 0, source.height - 1);
    const std::int64_t left = round_coordinate(x);
    const std::int64_t top = round_coordinate(y);
    ScreenAccess access(screen);
    for (int k = 0; k <= y2 - y1; ++k) {
        for (int i = 0; i <= x2 - x1; ++i) {
            if (!on_screen(access, left + i, top + k)) {
                continue;
            }
            const Colour from = source.row(y1 + k)[x1 + i];
            Colour& to = access.row(static_cast<int>(top + k))[left + i];
            to = mode == PutMode::copy ? from : blend_pixel(to, from, alpha);
            access.mark_rows(static_cast<int>(top + k), 1);
        }
    }
}

inline void draw_text(Image& target, float x, float y, std::string_view text, Colour colour) {
    const std::int64_t left = round_coordinate(x);
    const std::int64_t top = round_coordinate(y);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = font_glyphs[static_cast<unsigned char>(text[i])];
        for (int row = 0; row < glyph_height; ++row) {
            for (int bit = 0; bit < glyph_width; ++bit) {
                const std::int64_t column = left + glyph_width * static_cast<std::int64_t>(i) + bit;
                const std::int64_t target_row = top + row;
                if ((glyph[row] >> bit & 1) != 0 && column >= 0 && column < target.width &&
                    target_row >= 0 && target_row < target.height) {
                    target.row(static_cast<int>(target_row))[column] = colour;
                }
            }
        }
    }
}

// Every step of the longer axis from the first end to the second, the shorter axis rounded to
// the nearest pixel with halves away from the first end, each pixel checked on its own.
inline void draw_line(Screen& screen, float x1, float y1, float x2, float y2, Colour colour) {
    const std::int64_t column1 = round_coordinate(x1);
    const std::int64_t row1 = round_coordinate(y1);
    const std::int64_t column2 = round_coordinate(x2);
    const std::int64_t row2 = round_coordinate(y2);
    const std::int64_t steps = std::max(std::abs(column2 - column1), std::abs(row2 - row1));
    ScreenAccess access(screen);
    for (std::int64_t i = 0; i <= steps; ++i) {
        // round(start + (end − start) · i / steps), halves away from the start.
        const auto along = [&](std::int64_t start, std::int64_t end) {
            if (steps == 0) {
                return start;
            }
            const std::int64_t distance = std::abs(end - start);
            const std::int64_t offset = (2 * distance * i + steps) / (2 * steps);
            return end >= start ? start + offset : start - offset;
        };
        const std::int64_t column = along(column1, column2);
        const std::int64_t row = along(row1, row2);
        if (on_screen(access, column, row)) {
            access.row(static_cast<int>(row))[column] = colour;
            access.mark_rows(static_cast<int>(row), 1);
        }
    }
}

// The stamps' heights in the column pass at source column r: ghost row j (1..22) on its tangent
// curve, the main band, and the greeting's fixed curve, in double, in the order written.
inline double ghost_row_y(int r, int j, int wave) {
    return (16 * j + 2 * wave - 6.0 * std::tan(static_cast<double>(r) / (wave - 3 * j + 300))) +
           wave;
}

inline double main_band_y(int wave) {
    return 2 * wave + 240;
}

inline double greeting_y(int r) {
    return 3.0 * std::tan(static_cast<double>(r) / 405.0) + 100.0;
}

// The colour wheel from its table: 768 positions, six ramps of 128. A position of 768 or more is
// reduced in the caller's variable; a negative one stays and gives blue.
inline Colour hue_wheel(std::int32_t& position) {
    if (position >= 768) {
        position %= 768;
    }
    if (position < 0) {
        return 0x0000FF;
    }
    const int k = position % 128;
    // Halves to even, by the default rounding mode.
    const int up = static_cast<int>(std::nearbyint(k / 128.0 * 255.0));
    const int down = static_cast<int>(std::nearbyint(255.0 - k / 128.0 * 255.0));
    const int ramp = position / 128;
    const int red[] = {up, 255, 255, down, 0, 0};
    const int green[] = {0, 0, up, 255, 255, down};
    const int blue[] = {255, down, 0, 0, up, 255};
    return make_colour(red[ramp], green[ramp], blue[ramp]);
}

inline void set_pixel(Screen& screen, float x, float y, Colour colour) {
    const std::int64_t column = round_coordinate(x);
    const std::int64_t row = round_coordinate(y);
    ScreenAccess access(screen);
    if (on_screen(access, column, row)) {
        access.row(static_cast<int>(row))[column] = colour;
        access.mark_rows(static_cast<int>(row), 1);
    }
}

}  // namespace reference
