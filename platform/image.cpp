#include "platform/image.h"

#include <new>
#include <stdexcept>

std::unique_ptr<Image> image_create(int width, int height, Colour fill) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    try {
        auto image = std::make_unique<Image>();
        image->width = width;
        image->height = height;
        image->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             fill);
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

void image_destroy(std::unique_ptr<Image> image) {
    image.reset();
}
