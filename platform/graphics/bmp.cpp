#include "platform/graphics/bmp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files/posix_call.h"
#include "platform/files/regular_file.h"
#include "platform/graphics/colour.h"

namespace {

constexpr std::size_t file_header_bytes = 54;  // file header and information header
constexpr std::uint32_t info_header_bytes = 40;
constexpr std::size_t palette_capacity = 256;
constexpr std::size_t file_piece_bytes = 64 * 1024;

// Hands out the input's bytes from an offset on: at least one of the `wanted` bytes, more where
// they are at hand anyway; an empty piece means that the input ends at the offset, or cannot be
// read there.
using PieceAt =
    std::function<std::span<const unsigned char>(std::uint64_t offset, std::size_t wanted)>;

// Reads the input in sequence and checks before every read and every skip that the bytes are
// there, so no count taken from the file can make it run off its data. Skipped bytes are passed
// over without reading them, so the time a picture takes depends on the bytes drawn, not on the
// size the file declares.
class ByteCursor {
public:
    ByteCursor(PieceAt piece_at, std::uint64_t size)
        : piece_at_(std::move(piece_at)), size_(size) {}

    // Fills `out` with the next bytes; false when the input ends first.
    bool read(std::span<unsigned char> out) {
        while (!out.empty()) {
            if (piece_.empty()) {
                piece_ = piece_at_(position_, out.size());
                if (piece_.empty()) {
                    return false;
                }
            }
            const std::size_t count = std::min(out.size(), piece_.size());
            std::memcpy(out.data(), piece_.data(), count);
            piece_ = piece_.subspan(count);
            out = out.subspan(count);
            position_ += count;
        }
        return true;
    }

    // Passes over the next `count` groups of `group_bytes` bytes; false when the input ends
    // first. The product is never formed where it could overflow.
    bool skip(std::uint64_t count, std::uint64_t group_bytes = 1) {
        if (group_bytes != 0 && count > (size_ - position_) / group_bytes) {
            return false;
        }
        const std::uint64_t bytes = count * group_bytes;
        piece_ = bytes < piece_.size() ? piece_.subspan(static_cast<std::size_t>(bytes))
                                       : std::span<const unsigned char>();
        position_ += bytes;
        return true;
    }

private:
    PieceAt piece_at_;
    std::uint64_t size_;  // the input's length; nothing past it is read
    std::uint64_t position_ = 0;
    std::span<const unsigned char> piece_;  // the bytes at hand from position_ on
};

struct BmpFormat {
    std::uint32_t pixel_data_offset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: the first row in the file is the bottom row
    int bits_per_pixel = 0;
};

using Palette = std::array<Colour, palette_capacity>;

// Why the file is not drawn, or drawn only in part.
std::optional<Failure> failure(std::string reason) {
    return Failure{{}, {}, std::move(reason)};
}

std::optional<Failure> read_failure(int error_number) {
    return Failure{"read", {}, std::strerror(error_number)};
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
std::optional<Failure> read_format(ByteCursor& input, BmpFormat& format) {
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
    return std::nullopt;
}

// Reads the palette entries that the pixel-data offset implies, keeping the colours of the
// first 256; entries the file does not have stay black.
std::optional<Failure> read_palette(ByteCursor& input, const BmpFormat& format, Palette& palette) {
    const std::uint64_t entry_count =
        format.pixel_data_offset > file_header_bytes
            ? (std::uint64_t{format.pixel_data_offset} - file_header_bytes) / 4
            : 0;
    const std::uint64_t kept_count = std::min<std::uint64_t>(entry_count, palette_capacity);
    std::array<unsigned char, palette_capacity * 4> entries{};
    const auto kept_bytes = static_cast<std::size_t>(kept_count * 4);
    if (!input.read(std::span(entries).first(kept_bytes)) ||
        !input.skip(entry_count - kept_count, 4)) {
        return failure("truncated palette");
    }
    palette.fill(0);
    for (std::size_t index = 0; index < kept_count; ++index) {
        const unsigned char* entry = &entries[index * 4];  // blue, green, red, reserved
        palette[index] = make_colour(entry[2], entry[1], entry[0]);
    }
    return std::nullopt;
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

// Reads the rows in file order, bottom row first. Only the pixels that land on the Screen are
// read; the rest of each row, and the rows below the Screen, are passed over. A row is drawn
// only once the file holds it in full.
std::optional<Failure> draw_rows(ScreenAccess& access, ByteCursor& input, const BmpFormat& format,
                                 const Palette& palette) {
    const int drawn_width = std::min<int>(format.width, access.width());
    const std::uint64_t row_bytes = bytes_for_pixels(format.width, format.bits_per_pixel);
    const std::uint64_t padded_row_bytes = row_bytes + ((0 - row_bytes) & 3);
    std::vector<unsigned char> drawn_bytes(
        static_cast<std::size_t>(bytes_for_pixels(drawn_width, format.bits_per_pixel)));
    const std::uint64_t rest_of_row = padded_row_bytes - drawn_bytes.size();
    // The file's first rows lie below the Screen: passed over in one step, however many.
    const std::int64_t rows_below = std::int64_t{format.height} - access.height();
    if (rows_below > 0 && !input.skip(static_cast<std::uint64_t>(rows_below), padded_row_bytes)) {
        return failure("truncated pixel data");
    }
    // 64 bits, so that the most negative height cannot overflow.
    for (std::int64_t row = std::min<std::int64_t>(format.height, access.height()) - 1; row >= 0;
         --row) {
        if (!input.read(drawn_bytes) || !input.skip(rest_of_row)) {
            return failure("truncated pixel data");
        }
        convert_row(drawn_bytes, format.bits_per_pixel, palette, access.row(static_cast<int>(row)),
                    drawn_width);
    }
    return std::nullopt;
}

std::optional<Failure> draw_bmp(Screen& screen, ByteCursor& input) {
    BmpFormat format;
    if (std::optional<Failure> refused = read_format(input, format)) {
        return refused;
    }
    Palette palette;
    if (std::optional<Failure> refused = read_palette(input, format, palette)) {
        return refused;
    }
    // Held for the whole transfer, so the picture becomes visible in one piece.
    ScreenAccess access(screen);
    std::optional<Failure> refused = draw_rows(access, input, format, palette);
    access.mark_rows(0, access.height());
    return refused;
}

}  // namespace

std::optional<Failure> load_bmp(Screen& screen, const std::string& file_name) {
    const Result<ReadFile> file = open_regular_file(file_name);
    if (!file) {
        return file.failure();
    }
    const int descriptor = ::fileno(file->get());
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return read_failure(errno);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::vector<unsigned char> buffer(file_piece_bytes);
    int read_error = 0;
    ByteCursor input(
        [&](std::uint64_t offset, std::size_t wanted) {
            // No more than wanted: what follows may be passed over.
            const std::uint64_t count_asked =
                offset < size ? std::min<std::uint64_t>({wanted, buffer.size(), size - offset}) : 0;
            const ssize_t count = retry_interrupted([&] {
                return ::pread(descriptor, buffer.data(), static_cast<std::size_t>(count_asked),
                               static_cast<off_t>(offset));
            });
            if (count < 0) {
                read_error = errno;
                return std::span<const unsigned char>();
            }
            return std::span<const unsigned char>(buffer).first(static_cast<std::size_t>(count));
        },
        size);
    std::optional<Failure> refused = draw_bmp(screen, input);
    if (refused && read_error != 0) {
        return read_failure(read_error);
    }
    return refused;
}

std::optional<Failure> load_bmp_bytes(Screen& screen, std::span<const unsigned char> bytes) {
    ByteCursor input(
        [bytes](std::uint64_t offset, std::size_t) {
            return bytes.subspan(
                static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes.size())));
        },
        bytes.size());
    return draw_bmp(screen, input);
}
