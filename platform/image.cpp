/*
 * Makes Images whose buffer starts as zeros and is painted again only for a non-zero fill, and
 * frees them through their owning pointer.
 */
#include "platform/image.h"

#include <algorithm>
#include <new>
#include <stdexcept>

std::unique_ptr<Image> image_create(int width, int height, Colour fill) {
    // Tested before the casts to size_t, which would turn a negative side into a huge count.
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    try {
        auto image = std::make_unique<Image>();
        image->width = width;
        image->height = height;
        // Zeroed first at memset's speed: every strip of the demo is made black.
        image->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        if (fill != 0) {
            std::fill(image->pixels.begin(), image->pixels.end(), fill);
        }
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        // resize throws this when the count exceeds the vector's max_size.
        return nullptr;
    }
}

void image_destroy(std::unique_ptr<Image> image) {
    image.reset();
}
