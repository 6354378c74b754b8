#pragma once

#include <string_view>

#include "platform/colour.h"
#include "platform/image.h"
#include "platform/screen.h"

// Drawing operations. Coordinates arrive as single-precision floats and become pixel indices
// by round_coordinate; whatever falls outside the target is dropped without error. Each call
// on the Screen holds the screen lock for its own duration and marks the rows it changed.

// Draws `text` (bytes, each its glyph of the built-in VGA 8×16 code page 437 font) into
// `target` with the first cell's top-left corner at (x, y), 8 pixels a character. Set bits
// become `colour`, all 32 bits; unset bits leave the target as it was.
void draw_text(Image& target, float x, float y, std::string_view text, Colour colour);

enum class PutMode { copy, blend };

// Puts the source rectangle (x1, y1)–(x2, y2), both corners included and each clamped into the
// source, onto the Screen with its top-left at (x, y). `copy` writes every pixel unchanged;
// `blend` moves each channel d towards the source s by floor((s − d) · (alpha + 1) / 256),
// leaving the top byte 0 (see platform/blend.h); alpha beyond 0..255 counts as the nearer end.
void put_image(Screen& screen, float x, float y, const Image& source, int x1, int y1, int x2,
               int y2, PutMode mode, int alpha = 0);

// A solid segment from (x1, y1) to (x2, y2), both ends included, every pixel exactly `colour`.
// Only the part on the Screen is drawn: a vertical segment's end below the last row lands on
// it, and a segment with both ends beyond one edge draws nothing. Slanted segments take the
// nearest pixel across each step of their longer axis.
void draw_line(Screen& screen, float x1, float y1, float x2, float y2, Colour colour);

// One pixel, exactly `colour`; a point outside the Screen is ignored.
void set_pixel(Screen& screen, float x, float y, Colour colour);
