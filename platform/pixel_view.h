#pragma once

#include <cstddef>

#include "platform/colour.h"

// What every drawing operation draws on and reads from: width × height Colours in memory, row
// by row from the top, rows `stride` Colours apart. An Image hands out a view of its buffer, the
// Screen one of its pixels while the screen lock is held. A view owns nothing.
struct PixelView {
    Colour* pixels = nullptr;  // the top-left pixel
    int width = 0;
    int height = 0;
    int stride = 0;  // at least width

    Colour* row(int row_index) const {
        return pixels + static_cast<std::ptrdiff_t>(row_index) * stride;
    }
};

// The same, read only: the source of put_image.
struct ConstPixelView {
    const Colour* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    ConstPixelView() = default;
    ConstPixelView(const Colour* pixels_, int width_, int height_, int stride_)
        : pixels(pixels_), width(width_), height(height_), stride(stride_) {}
    // Implicit: every view can be read.
    ConstPixelView(PixelView view)
        : pixels(view.pixels), width(view.width), height(view.height), stride(view.stride) {}

    const Colour* row(int row_index) const {
        return pixels + static_cast<std::ptrdiff_t>(row_index) * stride;
    }
};

// The rows that a drawing operation changed: first_row .. first_row + row_count − 1, none when
// row_count is 0. The Screen marks them for presentation.
struct RowSpan {
    int first_row = 0;
    int row_count = 0;
};
