#include "platform/image_files/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

#include "platform/files/file_in_progress.h"

namespace {

// The demo's frames are mostly noise, which deflate barely shrinks at any level: its fastest
// level and the filter most rows gain from keep the files within a few per cent of the
// smallest at a fraction of the time.
constexpr int compression_level = Z_BEST_SPEED;
constexpr int row_filter = PNG_FILTER_SUB;

void append_bytes(png_structp png, png_bytep bytes, png_size_t count) {
    auto& file = *static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    file.insert(file.end(), bytes, bytes + count);
}

void flush_nothing(png_structp) {}

[[noreturn]] void jump_back(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng reports failures by longjmp; nothing with a destructor lives in this frame, so the
// jump skips no clean-up.
bool encode_rows(png_structp png, png_infop info, int width, int height, png_bytepp rows,
                 std::vector<unsigned char>& file) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, &file, append_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, compression_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, row_filter);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// The bytes of the PNG file; empty only when memory ran out.
std::vector<unsigned char> encode_png_rgb(int width, int height, const Colour* pixels) {
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> rgb(row_bytes * static_cast<std::size_t>(height));
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        rows[row] = rgb.data() + row * row_bytes;
        for (std::size_t column = 0; column < static_cast<std::size_t>(width); ++column) {
            const Colour colour = pixels[row * static_cast<std::size_t>(width) + column];
            rows[row][column * 3] = static_cast<unsigned char>(red_of(colour));
            rows[row][column * 3 + 1] = static_cast<unsigned char>(green_of(colour));
            rows[row][column * 3 + 2] = static_cast<unsigned char>(blue_of(colour));
        }
    }
    std::vector<unsigned char> file;
    file.reserve(rgb.size() + rgb.size() / 8);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_back, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || !encode_rows(png, info, width, height, rows.data(), file)) {
        file.clear();
    }
    png_destroy_write_struct(&png, &info);
    return file;
}

}  // namespace

Result<> write_png_rgb(const std::string& file_name, int width, int height, const Colour* pixels) {
    const std::vector<unsigned char> file = encode_png_rgb(width, height, pixels);
    if (file.empty()) {
        return Failure{"write", file_name, "out of memory while encoding the PNG"};
    }
    return write_whole_file(file_name, file);
}
