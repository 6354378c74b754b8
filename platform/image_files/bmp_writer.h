#pragma once

// The one writer of BMP files: for the picture's generator, the tests, the benchmarks and the
// fuzzer's seeds. It writes the layout the demo's loader reads: the 14-byte file header, the
// 40-byte information header, the palette right after them, then the rows, each padded to a
// multiple of four bytes; no compression.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bmp_writer {

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t headers_bytes = 54;

inline void put_u16(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    bytes[offset] = static_cast<unsigned char>(value);
    bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

inline void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    put_u16(bytes, offset, value & 0xFFFF);
    put_u16(bytes, offset + 2, value >> 16);
}

// A row's length in the file, padding included.
inline std::uint64_t padded_row_bytes(std::int32_t width, int bits_per_pixel) {
    const std::uint64_t bits = static_cast<std::uint64_t>(std::abs(std::int64_t{width})) *
                               static_cast<std::uint64_t>(bits_per_pixel);
    return (bits + 31) / 32 * 4;
}

// The 54 header bytes of a file whose `palette_entries` entries follow them directly and whose
// rows follow the palette. A negative height declares rows stored top-down. Sizes too large for
// their 32-bit fields wrap.
inline Bytes headers(std::int32_t width, std::int32_t height, int bits_per_pixel,
                     std::uint32_t palette_entries) {
    const std::uint32_t data_offset = headers_bytes + 4 * palette_entries;
    const auto pixel_bytes =
        static_cast<std::uint32_t>(padded_row_bytes(width, bits_per_pixel) *
                                   static_cast<std::uint64_t>(std::abs(std::int64_t{height})));
    Bytes bytes(headers_bytes, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put_u32(bytes, 2, data_offset + pixel_bytes);  // file size
    put_u32(bytes, 6, 0);                          // two reserved fields
    put_u32(bytes, 10, data_offset);
    put_u32(bytes, 14, 40);  // information-header size
    put_u32(bytes, 18, static_cast<std::uint32_t>(width));
    put_u32(bytes, 22, static_cast<std::uint32_t>(height));
    put_u16(bytes, 26, 1);  // planes
    put_u16(bytes, 28, static_cast<std::uint32_t>(bits_per_pixel));
    put_u32(bytes, 30, 0);  // no compression
    put_u32(bytes, 34, pixel_bytes);
    put_u32(bytes, 38, 2835);  // 72 dots an inch, both ways
    put_u32(bytes, 42, 2835);
    put_u32(bytes, 46, palette_entries);  // colours used
    put_u32(bytes, 50, 0);                // all of them important
    return bytes;
}

// A whole file of width × |height| pixels. `pixel(column, row)`, row 0 at the top, is the
// palette index for 1, 4 and 8 bits a pixel (packed from the most significant bit), and the
// stored pixel for 24 (0x00RRGGBB, stored blue, green, red) and 32 (stored little-endian).
// Palette entries are 0xTTRRGGBB, stored blue, green, red and T, the reserved byte. The rows
// are written bottom row first, or top row first for a negative height.
inline Bytes encode(std::int32_t width, std::int32_t height, int bits_per_pixel,
                    const std::vector<std::uint32_t>& palette,
                    const std::function<std::uint32_t(int column, int row)>& pixel) {
    Bytes file = headers(width, height, bits_per_pixel, static_cast<std::uint32_t>(palette.size()));
    for (const std::uint32_t entry : palette) {
        file.insert(
            file.end(),
            {static_cast<unsigned char>(entry), static_cast<unsigned char>(entry >> 8),
             static_cast<unsigned char>(entry >> 16), static_cast<unsigned char>(entry >> 24)});
    }
    const int row_count = static_cast<int>(std::abs(std::int64_t{height}));
    const auto row_bytes = static_cast<std::size_t>(padded_row_bytes(width, bits_per_pixel));
    for (int file_row = 0; file_row < row_count; ++file_row) {
        const int row = height < 0 ? file_row : row_count - 1 - file_row;
        Bytes line;
        for (int column = 0; column < width; ++column) {
            const std::uint32_t value = pixel(column, row);
            if (bits_per_pixel < 8) {
                const int per_byte = 8 / bits_per_pixel;
                if (column % per_byte == 0) {
                    line.push_back(0);
                }
                line.back() |= static_cast<unsigned char>(
                    value << (8 - bits_per_pixel * (column % per_byte + 1)));
            } else {
                for (int byte = 0; byte < bits_per_pixel / 8; ++byte) {
                    line.push_back(static_cast<unsigned char>(value >> (8 * byte)));
                }
            }
        }
        line.resize(row_bytes, 0);
        file.insert(file.end(), line.begin(), line.end());
    }
    return file;
}

}  // namespace bmp_writer
