#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/graphics/draw.h"
#include "platform/graphics/font_glyphs.h"
#include "platform/graphics/geometry.h"

namespace {

// Paints the set bits of one glyph's visible part; `cell` is already clipped to the target.
void draw_glyph(PixelView target, const Glyph& glyph, const ClippedRect& cell, Colour colour) {
    const unsigned visible_bits = (1u << cell.width) - 1;
    for (int k = 0; k < cell.height; ++k) {
        unsigned bits = (glyph[cell.source_row + k] >> cell.source_column) & visible_bits;
        Colour* pixels = target.row(cell.row + k) + cell.column;
        while (bits != 0) {
            pixels[std::countr_zero(bits)] = colour;
            bits &= bits - 1;
        }
    }
}

}  // namespace

RowSpan draw_text(PixelView target, float x, float y, std::string_view text, Colour colour) {
    const std::int64_t left = round_coordinate(x);
    const int top = round_coordinate(y);
    // Only characters whose cell meets columns 0 .. width − 1 are looked at, so a long text far
    // off to either side costs nothing and no cell position overflows.
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    const std::int64_t first = std::clamp<std::int64_t>((-left) / glyph_width, 0, length);
    const std::int64_t end =
        std::clamp<std::int64_t>((target.width - left + glyph_width - 1) / glyph_width, 0, length);
    RowSpan changed;
    for (std::int64_t i = first; i < end; ++i) {
        const int cell_column = static_cast<int>(left + glyph_width * i);
        const ClippedRect cell =
            clip_rect(cell_column, top, glyph_width, glyph_height, target.width, target.height);
        if (cell.empty()) {
            continue;
        }
        const auto code = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        draw_glyph(target, font_glyphs[code], cell, colour);
        changed = {cell.row, cell.height};
    }
    return changed;
}

void draw_text(Image& target, float x, float y, std::string_view text, Colour colour) {
    draw_text(target.view(), x, y, text, colour);
}

void draw_text(Screen& screen, float x, float y, std::string_view text, Colour colour) {
    ScreenAccess access(screen);
    access.mark_rows(draw_text(access.view(), x, y, text, colour));
}
