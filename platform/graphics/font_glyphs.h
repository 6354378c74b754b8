#pragma once

#include <array>
#include <cstdint>

// The built-in font: the VGA 8×16 text-mode font for code page 437.

constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int glyph_count = 256;

// One glyph: a byte a pixel row from the top; bit 0 is the leftmost pixel, bit 7 the rightmost.
using Glyph = std::array<std::uint8_t, glyph_height>;

// Indexed by the character's byte value read as unsigned.
extern const std::array<Glyph, glyph_count> font_glyphs;
