#include "platform/graphics/image.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// The pixel buffers of destroyed Images, kept for the next image_create. Images made and freed
// again every frame would otherwise hand their memory back to the C library, which gives it
// back to the system, to be faulted in afresh each time. A few buffers of up to 1 MiB each are
// kept, so a large Image does not stay around.
constexpr std::size_t kept_buffers = 2;
constexpr std::size_t largest_kept_pixels = (std::size_t{1} << 20) / sizeof(Colour);

struct SpareBuffers {
    SpareBuffers() { buffers.reserve(kept_buffers); }  // so that keeping one never allocates

    std::mutex lock;  // Images may be made and freed on any thread
    std::vector<std::vector<Colour>> buffers;
};

SpareBuffers& spare_buffers() {
    static SpareBuffers spares;
    return spares;
}

// A spare buffer that holds `pixel_count` without growing, or an empty one.
std::vector<Colour> take_spare_buffer(std::size_t pixel_count) {
    SpareBuffers& spares = spare_buffers();
    std::lock_guard<std::mutex> hold(spares.lock);
    for (auto buffer = spares.buffers.begin(); buffer != spares.buffers.end(); ++buffer) {
        if (buffer->capacity() >= pixel_count) {
            std::vector<Colour> taken = std::move(*buffer);
            spares.buffers.erase(buffer);
            return taken;
        }
    }
    return {};
}

void keep_spare_buffer(std::vector<Colour> buffer) {
    if (buffer.capacity() == 0 || buffer.capacity() > largest_kept_pixels) {
        return;
    }
    SpareBuffers& spares = spare_buffers();
    std::lock_guard<std::mutex> hold(spares.lock);
    if (spares.buffers.size() < kept_buffers) {
        spares.buffers.push_back(std::move(buffer));
    }
}

}  // namespace

std::unique_ptr<Image> image_create(int width, int height, Colour fill) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    try {
        const std::size_t pixel_count =
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        auto image = std::make_unique<Image>();
        image->width = width;
        image->height = height;
        image->pixels = take_spare_buffer(pixel_count);
        // Zeroed first at memset's speed: every strip of the demo is made black.
        image->pixels.clear();
        image->pixels.resize(pixel_count);
        if (fill != 0) {
            std::fill(image->pixels.begin(), image->pixels.end(), fill);
        }
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

void image_destroy(std::unique_ptr<Image> image) {
    if (image) {
        keep_spare_buffer(std::move(image->pixels));
    }
}
