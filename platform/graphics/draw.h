#pragma once

#include <string_view>

#include "platform/graphics/colour.h"
#include "platform/graphics/image.h"
#include "platform/graphics/pixel_view.h"
#include "platform/graphics/screen.h"

// Drawing operations. Coordinates arrive as single-precision floats and become pixel indices
// by round_coordinate; whatever falls outside the target is dropped without error.
//
// Each operation is written once, on a PixelView, and returns the rows it changed. An Image is
// drawn on through its view; the Screen's entry points take the screen lock, draw on the
// Screen's view and mark the rows, all for the call's own duration.

enum class PutMode { copy, blend };

// ---- on any pixel view

// Draws `text` (bytes, each its glyph of the built-in VGA 8×16 code page 437 font) with the
// first cell's top-left corner at (x, y), 8 pixels a character. Set bits become `colour`, all
// 32 bits; unset bits leave the target as it was. The rows are those of the visible cells.
RowSpan draw_text(PixelView target, float x, float y, std::string_view text, Colour colour);

// Puts the source rectangle (x1, y1)–(x2, y2), both corners included and each clamped into the
// source, onto the target with its top-left at (x, y). `copy` writes every pixel unchanged;
// `blend` moves each channel d towards the source s by floor((s − d) · (alpha + 1) / 256),
// leaving the top byte 0 (see platform/graphics/blend.h); alpha beyond 0..255 counts as the nearer
// end. Source and target do not overlap. A blend three pixels wide may write the pixel right of
// each row back unchanged, where the target's row has one.
RowSpan put_image(PixelView target, float x, float y, ConstPixelView source, int x1, int y1, int x2,
                  int y2, PutMode mode, int alpha = 0);

// A solid segment from (x1, y1) to (x2, y2), both ends included, every pixel exactly `colour`.
// Only the part on the target is drawn: a vertical segment's end below the last row lands on
// it, and a segment with both ends beyond one edge draws nothing. Slanted segments take the
// nearest pixel across each step of their longer axis.
RowSpan draw_line(PixelView target, float x1, float y1, float x2, float y2, Colour colour);

// One pixel, exactly `colour`; a point outside the target is ignored.
RowSpan set_pixel(PixelView target, float x, float y, Colour colour);

// ---- on an Image

void draw_text(Image& target, float x, float y, std::string_view text, Colour colour);

// ---- on the Screen, each under the screen lock

void draw_text(Screen& screen, float x, float y, std::string_view text, Colour colour);
void put_image(Screen& screen, float x, float y, const Image& source, int x1, int y1, int x2,
               int y2, PutMode mode, int alpha = 0);
void draw_line(Screen& screen, float x1, float y1, float x2, float y2, Colour colour);
void set_pixel(Screen& screen, float x, float y, Colour colour);
