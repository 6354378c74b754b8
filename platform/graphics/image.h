#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/graphics/pixel_view.h"

// An off-screen pixel buffer in the Screen's format. Plain memory with no lock: an Image is used
// by one thread at a time. image_create and image_destroy may be called on any thread.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;  // row by row from the top, width Colours a row

    Colour* row(int row_index) {
        return pixels.data() + static_cast<std::size_t>(row_index) * width;
    }
    const Colour* row(int row_index) const {
        return pixels.data() + static_cast<std::size_t>(row_index) * width;
    }

    PixelView view() { return {pixels.data(), width, height, width}; }
    ConstPixelView view() const { return {pixels.data(), width, height, width}; }
};

// A width × height Image with every pixel exactly `fill`, all 32 bits. Null when a side is
// not positive or the buffer cannot be had. The buffers of destroyed Images are reused, so
// making and freeing a few small Images every frame costs no system calls.
std::unique_ptr<Image> image_create(int width, int height, Colour fill);

// Ends the Image at once, in the caller's order. Its buffer is kept for a later image_create
// while fewer than two are kept and it holds no more than 1 MiB of pixels; any other buffer
// is freed.
void image_destroy(std::unique_ptr<Image> image);
