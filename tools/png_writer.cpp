/*
 * Repacks Colours as tightly packed R, G, B bytes, hands the whole buffer to libpng in one call,
 * and turns a zero return into a Failure with libpng's message.
 */
#include "tools/png_writer.h"

#include <png.h>

#include <cstring>
#include <vector>

std::optional<Failure> write_png_rgb(const std::string& file_name, int width, int height,
                                     const Colour* pixels) {
    std::vector<unsigned char> rgb;
    // Both factors are widened before multiplying, so the byte count is not computed in int.
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        rgb.push_back(static_cast<unsigned char>(red_of(pixels[i])));
        rgb.push_back(static_cast<unsigned char>(green_of(pixels[i])));
        rgb.push_back(static_cast<unsigned char>(blue_of(pixels[i])));
    }

    // libpng's simplified interface reports failures as a message instead of a longjmp.
    png_image image;
    // libpng expects zeroed fields before the version is set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int written =
        png_image_write_to_file(&image, file_name.c_str(), 0, rgb.data(), 0, nullptr);
    // Stays empty on success.
    std::optional<Failure> failure;
    if (written == 0) {
        failure = Failure{"write", file_name, image.message};
    }
    png_image_free(&image);
    return failure;
}
