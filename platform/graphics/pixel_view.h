#pragma once

#include <cstddef>

#include "platform/graphics/colour.h"

// What every drawing operation reads from: width × height Colours in memory, row by row from the
// top, rows `stride` Colours apart. A view owns nothing.
struct ConstPixelView {
    const Colour* pixels = nullptr;  // the top-left pixel
    int width = 0;
    int height = 0;
    int stride = 0;  // at least width

    const Colour* row(int row_index) const {
        return pixels + static_cast<std::ptrdiff_t>(row_index) * stride;
    }
};

// The same, to draw on. An Image hands out a view of its buffer, the Screen one of its pixels
// while the screen lock is held.
struct PixelView {
    Colour* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    Colour* row(int row_index) const {
        return pixels + static_cast<std::ptrdiff_t>(row_index) * stride;
    }

    // Every view can be read.
    operator ConstPixelView() const { return {pixels, width, height, stride}; }
};

// The rows that a drawing operation changed: first_row .. first_row + row_count − 1, none when
// row_count is 0. The Screen marks them for presentation.
struct RowSpan {
    int first_row = 0;
    int row_count = 0;
};
