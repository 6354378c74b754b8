#pragma once

#include "platform/graphics/pixel_view.h"

// The whole-number scaler of the window's surface and Wayland buffers: nearest neighbour at a
// whole scale, which repeats each pixel `scale` times along a row and each row `scale` times
// down, so each source row is widened once and the wide row copied down scale − 1 times.

// Widens `width` pixels of `source` into width · scale pixels of `destination`, each pixel
// repeated `scale` times; the two do not overlap. In SSE2's lanes where the processor has them.
void widen_row(const Colour* source, int width, int scale, Colour* destination);

// Copies `count` pixels to `destination` past the cache where the processor can, for memory
// this thread does not read again; finish_streaming orders those stores before what follows.
void stream_pixels(const Colour* source, int count, Colour* destination);
void finish_streaming();

// Puts rows first_row .. first_row + row_count − 1 of `source` onto `target` as scale × scale
// blocks, the source's top-left pixel at (left, top) of the target, which may be negative or
// beyond it: only the part inside the target is written. Every pixel written is the one
// nearest-neighbour scaling gives there, top byte included.
void scale_rows(ConstPixelView source, int first_row, int row_count, PixelView target, int scale,
                int left, int top);
