#include "platform/graphics/bmp.h"

#include <sys/types.h>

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

#include "platform/files/regular_file.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/draw.h"

namespace {

constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t info_header_bytes = 40;
constexpr std::size_t headers_bytes = file_header_bytes + info_header_bytes;
constexpr std::size_t palette_capacity = 256;
constexpr std::size_t palette_entry_bytes = 4;  // blue, green, red, reserved
// The file is read through a buffer of this size: small enough that a row of which little
// is drawn costs little more than its drawn bytes, large enough that the rows of a narrow
// picture come in a few reads.
constexpr std::size_t file_buffer_bytes = 4096;

// Fills `out` with the input's bytes from `offset` on; false when they cannot all be read.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<unsigned char> out)>;

// Reads the input in sequence and checks before every read and every skip that the bytes are
// there, so no count taken from the file can make it run off its data. Skipped bytes are passed
// over without reading them, so the time a picture takes depends on the bytes drawn, not on the
// size the file declares.
class ByteCursor {
public:
    ByteCursor(ReadAt read_at, std::uint64_t size) : read_at_(std::move(read_at)), size_(size) {}

    std::uint64_t remaining() const { return size_ - position_; }

    // Fills `out` with the next bytes; false when the input ends first.
    bool read(std::span<unsigned char> out) {
        if (out.empty()) {
            return true;
        }
        if (out.size() > remaining() || !read_at_(position_, out)) {
            return false;
        }
        position_ += out.size();
        return true;
    }

    // Passes over the next `count` groups of `group_bytes` bytes; false when the input ends
    // first. The product is never formed where it could overflow.
    bool skip(std::uint64_t count, std::uint64_t group_bytes = 1) {
        if (group_bytes != 0 && count > remaining() / group_bytes) {
            return false;
        }
        position_ += count * group_bytes;
        return true;
    }

private:
    ReadAt read_at_;
    std::uint64_t size_;  // the input's length; nothing past it is read
    std::uint64_t position_ = 0;
};

// Takes the little-endian fields of a header one after another, in file order.
class FieldReader {
public:
    explicit FieldReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return take(4); }
    std::int32_t s32() { return static_cast<std::int32_t>(take(4)); }

private:
    std::uint32_t take(std::size_t byte_count) {
        std::uint32_t value = 0;
        for (std::size_t index = byte_count; index-- > 0;) {
            value = (value << 8) | bytes_[position_ + index];
        }
        position_ += byte_count;
        return value;
    }

    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

struct FileHeader {
    std::uint16_t signature = 0;  // "BM" as a little-endian number
    std::uint32_t file_size = 0;
    std::uint16_t reserved_1 = 0;
    std::uint16_t reserved_2 = 0;
    std::uint32_t pixel_data_offset = 0;  // implies the number of palette entries
};

struct InformationHeader {
    std::uint32_t header_size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: the first row in the file is the bottom row
    std::uint16_t planes = 0;
    std::uint16_t bits_per_pixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::int32_t x_pixels_per_metre = 0;
    std::int32_t y_pixels_per_metre = 0;
    std::uint32_t colours_used = 0;
    std::uint32_t colours_important = 0;
};

struct Headers {
    FileHeader file;
    InformationHeader info;
};

using Palette = std::array<Colour, palette_capacity>;

constexpr std::uint16_t bmp_signature = 'B' | 'M' << 8;

// Why the file is not drawn, or drawn only in part.
Failure refusal(std::string reason) {
    return Failure{{}, {}, std::move(reason)};
}

FileHeader read_file_header(FieldReader& fields) {
    FileHeader header;
    header.signature = fields.u16();
    header.file_size = fields.u32();
    header.reserved_1 = fields.u16();
    header.reserved_2 = fields.u16();
    header.pixel_data_offset = fields.u32();
    return header;
}

InformationHeader read_information_header(FieldReader& fields) {
    InformationHeader header;
    header.header_size = fields.u32();
    header.width = fields.s32();
    header.height = fields.s32();
    header.planes = fields.u16();
    header.bits_per_pixel = fields.u16();
    header.compression = fields.u32();
    header.image_size = fields.u32();
    header.x_pixels_per_metre = fields.s32();
    header.y_pixels_per_metre = fields.s32();
    header.colours_used = fields.u32();
    header.colours_important = fields.u32();
    return header;
}

// Whether the loader draws a file with this information header, and if not, why.
Result<> check_information_header(const InformationHeader& header) {
    if (header.header_size != info_header_bytes) {
        return refusal("information header of " + std::to_string(header.header_size) +
                       " bytes is not supported");
    }
    switch (header.bits_per_pixel) {
        case 1:
        case 4:
        case 8:
        case 24:
        case 32:
            break;
        default:
            return refusal(std::to_string(header.bits_per_pixel) +
                           " bits per pixel is not supported");
    }
    if (header.compression != 0) {
        return refusal("compressed pixel data is not supported");
    }
    if (header.width <= 0) {
        // Refused also because a row of no bytes would let a huge height loop without reading.
        return refusal("a width of " + std::to_string(header.width) + " pixels is not supported");
    }
    if (header.height < 0) {
        return refusal("rows stored top-down are not drawn");
    }
    return {};
}

// The file header and the information header, in file order, or why the file is not one the
// loader draws. The first byte alone tells a file of another kind; a file that ends within
// the headers is truncated, whatever they hold.
Result<Headers> read_headers(ByteCursor& input) {
    std::array<unsigned char, headers_bytes> bytes{};
    if (!input.read(std::span(bytes).first(1))) {
        return refusal("empty file");
    }
    if (bytes[0] == 0xFD || bytes[0] == 0xFE) {
        return refusal("raw memory dumps are not supported");
    }
    if (bytes[0] != 'B') {
        return refusal("not a BMP file");
    }
    if (!input.read(std::span(bytes).subspan(1))) {
        return refusal("truncated header");
    }
    FieldReader fields(bytes);
    Headers headers;
    headers.file = read_file_header(fields);
    if (headers.file.signature != bmp_signature) {
        return refusal("not a BMP file");
    }
    headers.info = read_information_header(fields);
    if (Result<> checked = check_information_header(headers.info); !checked) {
        return checked.failure();
    }
    return headers;
}

// The palette entries that the pixel-data offset implies, keeping the colours of the first 256;
// entries the file does not have stay black.
Result<Palette> read_palette(ByteCursor& input, const FileHeader& header) {
    const std::uint64_t entry_count =
        header.pixel_data_offset > headers_bytes
            ? (std::uint64_t{header.pixel_data_offset} - headers_bytes) / palette_entry_bytes
            : 0;
    const std::uint64_t kept_count = std::min<std::uint64_t>(entry_count, palette_capacity);
    std::array<unsigned char, palette_capacity * palette_entry_bytes> entries{};
    const auto kept_bytes = static_cast<std::size_t>(kept_count * palette_entry_bytes);
    if (!input.read(std::span(entries).first(kept_bytes)) ||
        !input.skip(entry_count - kept_count, palette_entry_bytes)) {
        return refusal("truncated palette");
    }
    Palette palette{};
    for (std::size_t index = 0; index < kept_count; ++index) {
        const unsigned char* entry = &entries[index * palette_entry_bytes];
        palette[index] = make_colour(entry[2], entry[1], entry[0]);
    }
    return palette;
}

std::uint64_t bytes_for_pixels(int pixel_count, int bits_per_pixel) {
    const std::uint64_t bits =
        static_cast<std::uint64_t>(pixel_count) * static_cast<std::uint64_t>(bits_per_pixel);
    return (bits + 7) / 8;
}

std::uint32_t little_endian_u32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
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
                out[column] = little_endian_u32(&bytes[static_cast<std::size_t>(column) * 4]);
            }
            break;
    }
}

// The rows of `picture` that were read in full: first_row .. picture height − 1.
struct DecodedRows {
    int first_row = 0;
    Result<> complete;  // or why the rows above first_row were not read
};

// Decodes the rows in file order, bottom row first, into `picture`: the file's top-left
// picture.width × picture.height pixels. Only those pixels are read; the rest of each row,
// and the rows below them, are passed over. A row is kept only once the file holds it in full.
DecodedRows read_rows(ByteCursor& input, const InformationHeader& header, const Palette& palette,
                      const PixelView& picture) {
    const std::uint64_t row_bytes = bytes_for_pixels(header.width, header.bits_per_pixel);
    const std::uint64_t padded_row_bytes = row_bytes + ((0 - row_bytes) & 3);
    const std::uint64_t drawn_bytes = bytes_for_pixels(picture.width, header.bits_per_pixel);
    std::vector<unsigned char> row(static_cast<std::size_t>(drawn_bytes));
    const std::uint64_t rest_of_row = padded_row_bytes - drawn_bytes;
    const DecodedRows truncated{picture.height, refusal(truncated_pixel_data)};
    // The file's first rows lie below the picture's drawn part: passed over in one step.
    const std::uint64_t rows_below =
        static_cast<std::uint64_t>(header.height) - static_cast<std::uint64_t>(picture.height);
    if (!input.skip(rows_below, padded_row_bytes)) {
        return truncated;
    }
    for (int picture_row = picture.height - 1; picture_row >= 0; --picture_row) {
        if (!input.read(row) || !input.skip(rest_of_row)) {
            return {picture_row + 1, truncated.complete};
        }
        convert_row(row, header.bits_per_pixel, palette, picture.row(picture_row), picture.width);
    }
    return {0, {}};
}

// Copies rows first_row.. of the picture onto the Screen at the same rows, from column 0, and
// marks every row: the picture becomes visible in one piece.
void put_on_screen(Screen& screen, const ConstPixelView& picture, int first_row) {
    ScreenAccess access(screen);
    if (first_row < picture.height) {
        put_image(access.view(), 0.0f, static_cast<float>(first_row), picture, 0, first_row,
                  picture.width - 1, picture.height - 1, PutMode::copy, 0);
    }
    access.mark_rows(0, access.height());
}

// The stages in file order: headers, palette, then the rows into a buffer of the part that lies
// on the Screen, and only then, with no read under the screen lock, the Screen.
Result<> load_picture(Screen& screen, ByteCursor& input) {
    const Result<Headers> headers = read_headers(input);
    if (!headers) {
        return headers.failure();
    }
    const Result<Palette> palette = read_palette(input, headers->file);
    if (!palette) {
        return palette.failure();
    }
    const int drawn_width = std::min<int>(headers->info.width, screen.width());
    const int drawn_height = std::min<int>(headers->info.height, screen.height());
    if (drawn_height == 0) {
        put_on_screen(screen, ConstPixelView{}, 0);
        return {};
    }
    // Not cleared: only rows read in full are put on the Screen. (The page's C++ library has no
    // make_unique_for_overwrite.)
    const std::unique_ptr<Colour[]> pixels(
        new Colour[static_cast<std::size_t>(drawn_width) * static_cast<std::size_t>(drawn_height)]);
    const PixelView picture{pixels.get(), drawn_width, drawn_height, drawn_width};
    const DecodedRows decoded = read_rows(input, headers->info, *palette, picture);
    put_on_screen(screen, picture, decoded.first_row);
    return decoded.complete;
}

Failure read_failure(int error_number) {
    return Failure{"read", {}, std::strerror(error_number)};
}

// The one use of the file opener: the named regular file, open for reading, or why not.
// The length of the open file, from its end.
Result<std::uint64_t> file_size(std::FILE* file) {
    if (::fseeko(file, 0, SEEK_END) != 0) {
        return read_failure(errno);
    }
    const off_t size = ::ftello(file);
    if (size < 0) {
        return read_failure(errno);
    }
    return static_cast<std::uint64_t>(size);
}

}  // namespace

Result<> load_bmp(Screen& screen, const std::string& file_name) {
    std::array<char, file_buffer_bytes> buffer;  // outlives the stream that reads into it
    Result<InputFile> opened = open_regular_file(file_name);
    if (!opened) {
        return opened.failure();
    }
    std::FILE* file = opened->get();
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    const Result<std::uint64_t> size = file_size(file);
    if (!size) {
        return size.failure();
    }
    int read_error = 0;
    std::uint64_t file_position = *size;
    // Seeks only past bytes passed over; a seek within the buffer reads nothing.
    ByteCursor input(
        [&](std::uint64_t offset, std::span<unsigned char> out) {
            if (offset != file_position &&
                ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
                read_error = errno;
                return false;
            }
            const std::size_t count = std::fread(out.data(), 1, out.size(), file);
            file_position = offset + count;
            if (count < out.size() && std::ferror(file)) {
                read_error = errno;
            }
            return count == out.size();
        },
        *size);
    Result<> loaded = load_picture(screen, input);
    if (!loaded && read_error != 0) {
        return read_failure(read_error);
    }
    return loaded;
}

Result<> load_bmp_bytes(Screen& screen, std::span<const unsigned char> bytes) {
    ByteCursor input(
        [bytes](std::uint64_t offset, std::span<unsigned char> out) {
            std::memcpy(out.data(), bytes.data() + offset, out.size());
            return true;
        },
        bytes.size());
    return load_picture(screen, input);
}
