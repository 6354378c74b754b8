#include "platform/bmp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/colour.h"
#include "platform/regular_file.h"

namespace {

constexpr std::size_t file_header_bytes = 54;  // file header and information header
constexpr std::uint32_t info_header_bytes = 40;
constexpr std::size_t palette_capacity = 256;
constexpr std::size_t file_piece_bytes = 64 * 1024;

// Hands out the input one piece after another; an empty piece means the input has ended.
using NextPiece = std::function<std::span<const unsigned char>()>;

// Reads the input strictly in sequence and checks before every read that the bytes are there,
// so no count taken from the file can make it run off its data.
class ByteCursor {
public:
    explicit ByteCursor(NextPiece next_piece) : next_piece_(std::move(next_piece)) {}

    // Fills `out` with the next bytes; false when the input ends first.
    bool read(std::span<unsigned char> out) {
        while (!out.empty()) {
            if (!have_bytes()) {
                return false;
            }
            const std::size_t count = std::min(out.size(), piece_.size());
            std::memcpy(out.data(), piece_.data(), count);
            piece_ = piece_.subspan(count);
            out = out.subspan(count);
        }
        return true;
    }

    // Passes over the next `count` bytes; false when the input ends first.
    bool skip(std::uint64_t count) {
        while (count > 0) {
            if (!have_bytes()) {
                return false;
            }
            const auto step =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, piece_.size()));
            piece_ = piece_.subspan(step);
            count -= step;
        }
        return true;
    }

private:
    bool have_bytes() {
        if (piece_.empty() && !ended_) {
            piece_ = next_piece_();
            ended_ = piece_.empty();
        }
        return !piece_.empty();
    }

    NextPiece next_piece_;
    std::span<const unsigned char> piece_;
    bool ended_ = false;
};

struct BmpFormat {
    std::uint32_t pixel_data_offset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: the first row in the file is the bottom row
    int bits_per_pixel = 0;
};

using Palette = std::array<Colour, palette_capacity>;

BmpResult failure(std::string reason) {
    return {false, std::move(reason)};
}

std::uint32_t little_endian_at(std::span<const unsigned char> bytes, std::size_t offset,
                               int byte_count) {
    std::uint32_t value = 0;
    for (int index = byte_count - 1; index >= 0; --index) {
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(index)];
    }
    return value;
}

// Reads the 54 header bytes and keeps the fields the loader uses, or says why the file is
// not one it draws.
BmpResult read_format(ByteCursor& input, BmpFormat& format) {
    std::array<unsigned char, file_header_bytes> header{};
    const std::span<unsigned char> bytes(header);
    if (!input.read(bytes.first(1))) {
        return failure("empty file");
    }
    if (header[0] == 0xFD || header[0] == 0xFE) {
        return failure("raw memory dumps are not supported");
    }
    if (header[0] != 'B') {
        return failure("not a BMP file");
    }
    if (!input.read(bytes.subspan(1))) {
        return failure("truncated header");
    }
    if (header[1] != 'M') {
        return failure("not a BMP file");
    }
    const std::uint32_t info_size = little_endian_at(bytes, 14, 4);
    if (info_size != info_header_bytes) {
        return failure("information header of " + std::to_string(info_size) +
                       " bytes is not supported");
    }
    format.bits_per_pixel = static_cast<int>(little_endian_at(bytes, 28, 2));
    switch (format.bits_per_pixel) {
        case 1:
        case 4:
        case 8:
        case 24:
        case 32:
            break;
        default:
            return failure(std::to_string(format.bits_per_pixel) +
                           " bits per pixel is not supported");
    }
    if (little_endian_at(bytes, 30, 4) != 0) {
        return failure("compressed pixel data is not supported");
    }
    format.width = static_cast<std::int32_t>(little_endian_at(bytes, 18, 4));
    if (format.width <= 0) {
        // Refused also because a row of no bytes would let a huge height loop without reading.
        return failure("a width of " + std::to_string(format.width) + " pixels is not supported");
    }
    format.height = static_cast<std::int32_t>(little_endian_at(bytes, 22, 4));
    format.pixel_data_offset = little_endian_at(bytes, 10, 4);
    return {true, {}};
}

// Reads the palette entries that the pixel-data offset implies, keeping the colours of the
// first 256; entries the file does not have stay black.
BmpResult read_palette(ByteCursor& input, const BmpFormat& format, Palette& palette) {
    const std::uint64_t entry_count =
        format.pixel_data_offset > file_header_bytes
            ? (std::uint64_t{format.pixel_data_offset} - file_header_bytes) / 4
            : 0;
    const std::uint64_t kept_count = std::min<std::uint64_t>(entry_count, palette_capacity);
    std::array<unsigned char, palette_capacity * 4> entries{};
    const auto kept_bytes = static_cast<std::size_t>(kept_count * 4);
    if (!input.read(std::span(entries).first(kept_bytes)) ||
        !input.skip((entry_count - kept_count) * 4)) {
        return failure("truncated palette");
    }
    palette.fill(0);
    for (std::size_t index = 0; index < kept_count; ++index) {
        const unsigned char* entry = &entries[index * 4];  // blue, green, red, reserved
        palette[index] = make_colour(entry[2], entry[1], entry[0]);
    }
    return {true, {}};
}

std::uint64_t bytes_for_pixels(int pixel_count, int bits_per_pixel) {
    const std::uint64_t bits =
        static_cast<std::uint64_t>(pixel_count) * static_cast<std::uint64_t>(bits_per_pixel);
    return (bits + 7) / 8;
}

void convert_row(std::span<const unsigned char> bytes, int bits_per_pixel, const Palette& palette,
                 Colour* out, int pixel_count) {
    switch (bits_per_pixel) {
        case 1:
            for (int column = 0; column < pixel_count; ++column) {
                out[column] = palette[(bytes[column / 8] >> (7 - column % 8)) & 1];
            }
            break;
        case 4:
            for (int column = 0; column < pixel_count; ++column) {
                out[column] = palette[(bytes[column / 2] >> (column % 2 == 0 ? 4 : 0)) & 0x0F];
            }
            break;
        case 8:
            for (int column = 0; column < pixel_count; ++column) {
                out[column] = palette[bytes[column]];
            }
            break;
        case 24:
            for (int column = 0; column < pixel_count; ++column) {
                const unsigned char* pixel = &bytes[static_cast<std::size_t>(column) * 3];
                out[column] = make_colour(pixel[2], pixel[1], pixel[0]);
            }
            break;
        case 32:
            for (int column = 0; column < pixel_count; ++column) {
                out[column] = little_endian_at(bytes, static_cast<std::size_t>(column) * 4, 4);
            }
            break;
    }
}

// Streams the rows in file order, bottom row first. Only the pixels that land on the Screen
// are kept; the rest of each row is read past. A row is drawn only once it was read in full.
BmpResult draw_rows(ScreenAccess& access, ByteCursor& input, const BmpFormat& format,
                    const Palette& palette) {
    const int drawn_width = std::min<int>(format.width, access.width());
    const std::uint64_t row_bytes = bytes_for_pixels(format.width, format.bits_per_pixel);
    const std::uint64_t padded_row_bytes = row_bytes + ((0 - row_bytes) & 3);
    std::vector<unsigned char> drawn_bytes(
        static_cast<std::size_t>(bytes_for_pixels(drawn_width, format.bits_per_pixel)));
    const std::uint64_t rest_of_row = padded_row_bytes - drawn_bytes.size();
    // 64 bits, so that the most negative height cannot overflow.
    for (std::int64_t row = std::int64_t{format.height} - 1; row >= 0; --row) {
        if (row >= access.height()) {
            if (!input.skip(padded_row_bytes)) {
                return failure("truncated pixel data");
            }
            continue;
        }
        if (!input.read(drawn_bytes) || !input.skip(rest_of_row)) {
            return failure("truncated pixel data");
        }
        convert_row(drawn_bytes, format.bits_per_pixel, palette, access.row(static_cast<int>(row)),
                    drawn_width);
    }
    return {true, {}};
}

BmpResult draw_bmp(Screen& screen, ByteCursor& input) {
    BmpFormat format;
    if (BmpResult result = read_format(input, format); !result.ok) {
        return result;
    }
    Palette palette;
    if (BmpResult result = read_palette(input, format, palette); !result.ok) {
        return result;
    }
    // Held for the whole transfer, so the picture becomes visible in one piece.
    ScreenAccess access(screen);
    BmpResult result = draw_rows(access, input, format, palette);
    access.mark_rows(0, access.height());
    return result;
}

}  // namespace

BmpResult load_bmp(Screen& screen, const std::string& file_name) {
    std::string reason;
    const ReadFile file = open_regular_file(file_name, reason);
    if (!file) {
        return failure(reason);
    }
    std::vector<unsigned char> buffer(file_piece_bytes);
    int read_error = 0;
    ByteCursor input([&]() {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (count == 0 && std::ferror(file.get())) {
            read_error = errno != 0 ? errno : EIO;
        }
        return std::span<const unsigned char>(buffer).first(count);
    });
    BmpResult result = draw_bmp(screen, input);
    if (read_error != 0) {
        result.reason = std::string("cannot read: ") + std::strerror(read_error);
    }
    return result;
}

BmpResult load_bmp_bytes(Screen& screen, std::span<const unsigned char> bytes) {
    ByteCursor input([bytes]() mutable { return std::exchange(bytes, {}); });
    return draw_bmp(screen, input);
}
