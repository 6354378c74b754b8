#!/usr/bin/env python3
"""Makes platform/graphics/font_glyphs.cpp from a VGA 8x16 code page 437 font file.

The file holds 256 glyphs of 16 bytes, one byte a pixel row from the top, with bit 7 the
leftmost pixel. The platform's table has bit 0 leftmost, so every byte is bit-reversed.

    tools/make_font_table.py ../shared/fonts/vga-8x16-cp437.bin platform/graphics/font_glyphs.cpp
"""

import sys

GLYPH_COUNT = 256
GLYPH_HEIGHT = 16


def reverse_bits(byte):
    return int(f"{byte:08b}"[::-1], 2)


def glyph_comment(code):
    if 0x20 < code < 0x7F and chr(code) not in "\\'":
        return f"0x{code:02X} '{chr(code)}'"
    return f"0x{code:02X}"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_font_table.py FONT.bin OUTPUT.cpp")
    font_path, output_path = sys.argv[1], sys.argv[2]
    with open(font_path, "rb") as font_file:
        font = font_file.read()
    if len(font) != GLYPH_COUNT * GLYPH_HEIGHT:
        sys.exit(f"make_font_table.py: {font_path}: {len(font)} bytes, expected "
                 f"{GLYPH_COUNT * GLYPH_HEIGHT}")

    lines = [
        "// Made by tools/make_font_table.py from the VGA 8x16 code page 437 font; do not edit.",
        "// One line a glyph, rows from the top, bit 0 the leftmost pixel.",
        "",
        '#include "platform/graphics/font_glyphs.h"',
        "",
        "// clang-format off",
        "const std::array<Glyph, glyph_count> font_glyphs = {{",
    ]
    for code in range(GLYPH_COUNT):
        rows = font[code * GLYPH_HEIGHT:(code + 1) * GLYPH_HEIGHT]
        values = ", ".join(f"0x{reverse_bits(row):02X}" for row in rows)
        lines.append(f"    {{{{{values}}}}},  // {glyph_comment(code)}")
    lines += ["}};", "// clang-format on", ""]

    with open(output_path, "w", encoding="ascii") as output:
        output.write("\n".join(lines))


if __name__ == "__main__":
    main()
