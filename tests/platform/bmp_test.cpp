/*
 * Drives the BMP loader on a headless 640x480 Screen and compares the Screen with what the picture
 * should have left there. The usual test builds a file in memory, perhaps patches a header field
 * or cuts off the end, loads it into a Screen prefilled with one known colour, and then checks the
 * loader's reason and the pixels. A pixel that still has the prefilled colour was not drawn.
 * Loading by path and loading from memory must agree, also for a sparse file of 16 GiB of which
 * little may be read.
 */
#include "platform/graphics/bmp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/graphics/screen.h"
#include "platform/image_files/bmp_writer.h"
#include "tests/support/file_bytes.h"
#include "tests/support/process_io.h"
#include "tests/support/temp_folder.h"

namespace {

// The loader's reason as the demo shows it; empty when the whole picture was drawn.
std::string reason_of(const Result<>& loaded) {
    return loaded ? "" : failure_text(loaded.failure());
}

using Bytes = std::vector<unsigned char>;

constexpr int screen_width = 640;
constexpr int screen_height = 480;
// No palette entry or pixel value in these tests equals this colour, so a pixel left alone can be
// told from a drawn one. Keep it so when adding pictures.
constexpr Colour backdrop = 0x00123456;  // what the Screen shows before a load
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
// This value has no positive counterpart in 32 bits: code that flips the sign of a height to get a
// row count overflows on it.
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

using bmp_writer::put_u16;
using bmp_writer::put_u32;

// The 54 header bytes with the given pixel-data offset, whatever follows them.
Bytes bmp_header(std::int32_t width, std::int32_t height, int bits, std::uint32_t data_offset) {
    Bytes header = bmp_writer::headers(width, height, bits, 0);
    // Byte 10 holds the 32-bit offset of the pixel data; the caller's value replaces the one the
    // writer put there, so it may contradict the rest of the file.
    put_u32(header, 10, data_offset);
    return header;
}

// `first` is taken by value and grown, so the caller's own bytes stay as they were and calls can
// be nested.
Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A whole file: `value(column, row)`, row 0 at the top, is a palette index for 1, 4 and 8
// bits and the stored pixel for 24 and 32. Palette entries get a reserved byte of 0x80,
// which the Screen must not show.
Bytes encode_bmp(std::int32_t width, std::int32_t height, int bits,
                 const std::vector<Colour>& palette,
                 const std::function<std::uint32_t(int column, int row)>& value) {
    std::vector<std::uint32_t> entries;
    for (const Colour entry : palette) {
        // An entry is stored low byte first as blue, green, red, reserved, so the top byte of the
        // number becomes the reserved one: 0x00004055 is written as 55 40 00 80. The tests expect
        // the palette without this bit, so a loader that copied the reserved byte would show a
        // mismatch.
        entries.push_back(entry | 0x80000000u);
    }
    return bmp_writer::encode(width, height, bits, entries, value);
}

std::unique_ptr<Screen> backdrop_screen() {
    auto screen = open_headless_screen(screen_width, screen_height);
    ScreenAccess access(*screen);
    for (int row = 0; row < screen_height; ++row) {
        std::fill_n(access.row(row), screen_width, backdrop);
    }
    return screen;
}

Colour pixel_at(Screen& screen, int column, int row) {
    ScreenAccess access(screen);
    return access.row(row)[column];
}

// The first pixel that differs from `expected(column, row)`, as a message; empty if none.
std::string first_mismatch(Screen& screen, const std::function<Colour(int, int)>& expected) {
    // Scans row by row from the top left and stops at the first difference. Callers compare the
    // result with an empty string, so that a failing test prints the place and both colours.
    ScreenAccess access(screen);
    for (int row = 0; row < screen_height; ++row) {
        for (int column = 0; column < screen_width; ++column) {
            const Colour want = expected(column, row);
            if (access.row(row)[column] != want) {
                // The longest message, with three-digit coordinates and two eight-digit colours,
                // has 41 characters, so it is not cut.
                char message[100];
                std::snprintf(message, sizeof message, "(%d, %d) is %08X, expected %08X", column,
                              row, access.row(row)[column], want);
                return message;
            }
        }
    }
    return {};
}

// Looks at all 480 rows, not just those the picture covers: callers expect every row marked after
// pictures of 3 and 4 rows, also when the file ended before the first complete row.
bool all_rows_marked(Screen& screen) {
    ScreenAccess access(screen);
    for (int row = 0; row < screen_height; ++row) {
        if (!access.row_marked(row)) {
            return false;
        }
    }
    return true;
}

using test_files::write_file;

// Red takes the low eight bits of the index and green the bits above them, so entry 300 (red 0x2C,
// green 0x41) differs from entry 44 (red 0x2C, green 0x40). The fixed blue of 0x55 keeps each
// entry from being black, which is what an index without an entry must show.
std::vector<Colour> distinct_palette(std::size_t entry_count) {
    std::vector<Colour> palette;
    for (std::size_t index = 0; index < entry_count; ++index) {
        palette.push_back(
            make_colour(static_cast<int>(index & 0xFF), static_cast<int>(index >> 8) + 0x40, 0x55));
    }
    return palette;
}

TEST(LoadBmp, ConvertsPixelBytesToColours) {
    struct Case {
        int bits;
        Bytes palette;
        Bytes row;  // one row of one pixel, padded
        Colour expected;
    };
    // The first pixel sits in the highest bits of its byte: 0x10 is index 1 at 4 bits, and 0x80 is
    // index 1 at 1 bit. Entry 0 is black there, so reading the wrong end of the byte would show
    // black. Colour bytes are stored blue first, so 10 20 30 becomes 0x302010. The fourth byte is
    // dropped from a palette entry but kept from a 32-bit pixel, hence 0x80302010.
    const Case cases[] = {
        {8, {0x10, 0x20, 0x30, 0x80}, {0x00, 0, 0, 0}, 0x00302010},
        {4, {0, 0, 0, 0, 0x10, 0x20, 0x30, 0xFF}, {0x10, 0, 0, 0}, 0x00302010},
        {1, {0, 0, 0, 0, 0x10, 0x20, 0x30, 0x01}, {0x80, 0, 0, 0}, 0x00302010},
        {24, {}, {0x10, 0x20, 0x30, 0}, 0x00302010},
        {32, {}, {0x10, 0x20, 0x30, 0x80}, 0x80302010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        auto screen = backdrop_screen();
        // The pixel data follows the palette directly: one 8-bit palette entry of 4 bytes puts it
        // at offset 58.
        const Bytes file = concat(
            concat(bmp_header(1, 1, c.bits, static_cast<std::uint32_t>(54 + c.palette.size())),
                   c.palette),
            c.row);
        const Result<> result = load_bmp_bytes(*screen, file);
        EXPECT_TRUE(result.ok()) << reason_of(result);
        EXPECT_EQ(pixel_at(*screen, 0, 0), c.expected);
        // The neighbours to the right and below must stay as they were: the padding that fills the
        // row to 4 bytes is not pixels.
        EXPECT_EQ(pixel_at(*screen, 1, 0), backdrop);
        EXPECT_EQ(pixel_at(*screen, 0, 1), backdrop);
    }
}

// Packing, padding and the bottom-up row order, at widths that need padding.
TEST(LoadBmp, DrawsEachBitDepthAtTheTopLeft) {
    struct Case {
        int bits;
        int width;
        std::size_t palette_size;
    };
    // Rows are padded to a multiple of 4 bytes: 9 pixels of 1 bit fill 2 bytes and take 4, 33 fill
    // 5 and take 8, and 3 pixels of 24 bits fill 9 and take 12. The 32-bit row is the one that
    // needs no padding.
    const Case cases[] = {{1, 9, 2}, {1, 33, 2}, {4, 3, 16}, {8, 5, 256}, {24, 3, 0}, {32, 2, 0}};
    constexpr int height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        const std::vector<Colour> palette = distinct_palette(c.palette_size);
        auto value = [&](int column, int row) -> std::uint32_t {
            if (c.bits <= 8) {
                return static_cast<std::uint32_t>(column * 5 + row * 3) % c.palette_size;
            }
            // Row and column go into different bytes, so swapped rows, columns or channels show:
            // column 1 of row 2 is 0x9A020108. The top byte of 0x9A has no place in a 24-bit file
            // and must survive in a 32-bit one.
            return 0x9A000000 + static_cast<std::uint32_t>(row * 0x10000 + column * 0x101 + 7);
        };
        auto expected = [&](int column, int row) -> Colour {
            if (column >= c.width || row >= height) {
                return backdrop;
            }
            if (c.bits <= 8) {
                return palette[value(column, row)];
            }
            return c.bits == 24 ? value(column, row) & 0xFFFFFF : value(column, row);
        };
        auto screen = backdrop_screen();
        const Result<> result =
            load_bmp_bytes(*screen, encode_bmp(c.width, height, c.bits, palette, value));
        EXPECT_TRUE(result.ok()) << reason_of(result);
        EXPECT_EQ(first_mismatch(*screen, expected), "");
        EXPECT_TRUE(all_rows_marked(*screen));
    }
}

// 700 × 500: the left 640 columns of the top 480 rows, read from a file (so across the
// reader's buffer refills) and from memory alike.
TEST(LoadBmp, ShowsTheTopLeftOfALargerPicture) {
    // Rows are stored bottom-up, so the file begins with 20 rows that lie below the Screen, and
    // the loader has to get past them before the first row it draws.
    constexpr int width = 700;
    constexpr int height = 500;
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const std::vector<Colour> palette = distinct_palette(bits <= 8 ? 1u << bits : 0);
        auto value = [&](int column, int row) -> std::uint32_t {
            if (bits <= 8) {
                // The factor 7 shares no divisor with palettes of 2, 16 or 256 entries, so a row
                // runs through every index before it repeats one.
                return static_cast<std::uint32_t>(column * 7 + row * 3) % palette.size();
            }
            // A row has fewer than 1,024 pixels, so each pixel of the picture gets a value of its
            // own and one drawn in the wrong place cannot pass.
            return 0xA5000000 + static_cast<std::uint32_t>(row * 1024 + column);
        };
        // The picture covers the whole Screen, so no pixel is expected to keep the backdrop.
        auto expected = [&](int column, int row) -> Colour {
            if (bits <= 8) {
                return palette[value(column, row)];
            }
            return bits == 24 ? value(column, row) & 0xFFFFFF : value(column, row);
        };
        const Bytes file = encode_bmp(width, height, bits, palette, value);
        const TempFolder folder("bmp_test");
        const std::string path = folder / "large.bmp";
        write_file(path, file);

        auto from_file = backdrop_screen();
        const Result<> file_result = load_bmp(*from_file, path);
        EXPECT_TRUE(file_result.ok()) << reason_of(file_result);
        EXPECT_EQ(first_mismatch(*from_file, expected), "");

        auto from_memory = backdrop_screen();
        const Result<> memory_result = load_bmp_bytes(*from_memory, file);
        EXPECT_TRUE(memory_result.ok()) << reason_of(memory_result);
        EXPECT_EQ(first_mismatch(*from_memory, expected), "");
    }
}

TEST(LoadBmp, TruncatedFileKeepsTheRowsReadInFull) {
    struct Case {
        int bits;
        int width;
        int full_rows;    // rows in the file before the cut
        int extra_bytes;  // bytes of the next row before the cut
    };
    // A row counts when its padding is there too. In the fourth case 11 of 12 bytes are present,
    // enough for the 9 bytes of pixels, yet the row is not drawn. In the last case a row takes 88
    // bytes and the 640 pixels shown need 80 of them; with 85 the row is still incomplete.
    const Case cases[] = {
        {24, 3, 0, 0},    // ends where the pixel data begins
        {24, 3, 2, 0},    // ends on a row boundary
        {24, 3, 2, 5},    // ends within a row
        {24, 3, 2, 11},   // only the padding is missing
        {8, 3, 3, 3},     // the last row lacks its padding
        {1, 700, 1, 85},  // every pixel shown is there; the unshown rest of the row is not
    };
    constexpr int height = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width << ", cut after "
                                        << c.full_rows << " rows + " << c.extra_bytes);
        const std::vector<Colour> palette = distinct_palette(c.bits <= 8 ? 2 : 0);
        auto value = [&](int column, int row) -> std::uint32_t {
            return c.bits <= 8 ? static_cast<std::uint32_t>(column + row) % 2
                               : static_cast<std::uint32_t>(0x010203 * (row + 1) + column);
        };
        Bytes file = encode_bmp(c.width, height, c.bits, palette, value);
        // Bits per row, rounded up to whole 32-bit words, times 4 bytes: 3 pixels of 24 bits give
        // (72 + 31) / 32 = 3 words, or 12 bytes.
        const std::size_t padded_row = static_cast<std::size_t>((c.width * c.bits + 31) / 32 * 4);
        // Shortens the complete file to the cut: headers, palette, full rows, then the piece of
        // the next row. The third case keeps 54 + 0 + 24 + 5 = 83 bytes.
        file.resize(54 + 4 * palette.size() + c.full_rows * padded_row + c.extra_bytes);

        auto screen = backdrop_screen();
        const Result<> result = load_bmp_bytes(*screen, file);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(reason_of(result), "truncated pixel data");
        // The rows that come first in the file are the lowest of the picture: with 2 full rows out
        // of 4, rows 2 and 3 are drawn and rows 0 and 1 keep the backdrop.
        const int first_drawn_row = height - c.full_rows;
        EXPECT_EQ(first_mismatch(
                      *screen,
                      [&](int column, int row) -> Colour {
                          if (row < first_drawn_row || row >= height || column >= c.width) {
                              return backdrop;
                          }
                          return c.bits <= 8 ? palette[value(column, row)] : value(column, row);
                      }),
                  "");
        EXPECT_TRUE(all_rows_marked(*screen));
    }
}

TEST(LoadBmp, PaletteEntriesFollowFromTheOffset) {
    struct Case {
        const char* name;
        int bits;
        std::size_t entries_written;
        std::optional<std::uint32_t> offset;  // overrides the offset the entries imply
        std::vector<std::uint32_t> indices;
        std::vector<std::optional<std::size_t>> shown;  // entry shown, or black
    };
    // The palette is as many whole 4-byte entries as fit between byte 54 and the data offset, and
    // the pixels are read straight after them. Offset 65 leaves 11 bytes, so 2 entries, and the
    // pixels come from byte 62. An offset of 0 means no entries and pixels from byte 54. Of 300
    // entries, 8-bit indices reach the first 256, and the pixels still start after the last entry.
    const Case cases[] = {
        {"index beyond the palette", 8, 2, {}, {0, 1, 2, 255}, {0, 1, {}, {}}},
        {"4-bit index beyond the palette", 4, 3, {}, {0, 2, 3, 15}, {0, 2, {}, {}}},
        {"more than 256 entries", 8, 300, {}, {0, 255, 1, 254}, {0, 255, 1, 254}},
        {"offset not on an entry boundary", 8, 2, 54 + 8 + 3, {1, 0}, {1, 0}},
        {"offset before the header's end", 8, 0, 0, {0, 7}, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Colour> palette = distinct_palette(c.entries_written);
        const int width = static_cast<int>(c.indices.size());
        Bytes file = encode_bmp(width, 1, c.bits, palette,
                                [&](int column, int) { return c.indices[column]; });
        if (c.offset) {
            put_u32(file, 10, *c.offset);
        }
        auto screen = backdrop_screen();
        const Result<> result = load_bmp_bytes(*screen, file);
        EXPECT_TRUE(result.ok()) << reason_of(result);
        for (int column = 0; column < width; ++column) {
            const std::optional<std::size_t> entry = c.shown[column];
            // An index without an entry must be drawn as black, not skipped: black differs from
            // the backdrop, so a pixel left alone fails here.
            EXPECT_EQ(pixel_at(*screen, column, 0), entry ? palette[*entry] : 0u)
                << "column " << column;
        }
    }
}

// A picture of no rows is drawn in full; one stored top-down is refused, and says so.
TEST(LoadBmp, NonPositiveHeightDrawsNothing) {
    const struct {
        std::int32_t height;
        std::string reason;
    } cases[] = {
        {0, ""},
        {-2, "rows stored top-down are not drawn"},
        {int32_min, "rows stored top-down are not drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Bytes file = encode_bmp(2, -2, 24, {}, [](int, int) { return 0x00FFFFFFu; });
        // The height is the 32-bit field at byte 22. The three files differ in nothing else, so
        // the height alone decides the outcome.
        put_u32(file, 22, static_cast<std::uint32_t>(c.height));
        auto screen = backdrop_screen();
        EXPECT_EQ(reason_of(load_bmp_bytes(*screen, file)), c.reason);
        EXPECT_EQ(first_mismatch(*screen, [](int, int) { return backdrop; }), "");
    }
}

// Each file is refused, or ends before a row is complete: the Screen keeps what it showed.
TEST(LoadBmp, DrawsNothingFromMalformedFiles) {
    // The unpatched file has 70 bytes: 54 of headers, 8 of palette and two rows of 4. Every case
    // that starts from it breaks one thing, so the reason can be pinned to that field.
    const Bytes valid = encode_bmp(2, 2, 8, distinct_palette(2), [](int, int) { return 1u; });
    // Copies the valid file and overwrites one header field. The signature at 0 and the bit depth
    // at 28 are 2 bytes wide; writing 4 bytes at 28 would also change the compression field at 30.
    auto patched = [&](std::size_t offset, std::uint32_t value, int size = 4) {
        Bytes file = valid;
        if (size == 4) {
            put_u32(file, offset, value);
        } else {
            put_u16(file, offset, value);
        }
        return file;
    };
    auto with_first_byte = [&](unsigned char first) {
        Bytes file = valid;
        file[0] = first;
        return file;
    };
    // Declares a huge picture with 64 bytes behind the header. At the largest width a 32-bit row
    // takes 8,589,934,588 bytes, more than 32 bits can count, so sizes worked out in 32 bits would
    // wrap and could seem to fit. At width 1 and 1 bit the 64 bytes are 16 complete rows, but they
    // are the lowest of the picture, far below the Screen.
    auto huge = [](std::int32_t width, std::int32_t height, int bits, std::uint32_t offset) {
        return concat(bmp_header(width, height, bits, offset), Bytes(64, 0xEE));
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string reason;
    };
    // The 16-bit signature is written low byte first, so 'B' | 'A' << 8 keeps the first byte right
    // and spoils the second. 0xFFFFFFFD is -3 as a signed width. Space between the headers and the
    // data offset counts as palette at 32 bits per pixel too, so the last case ends with a
    // truncated palette before its size matters.
    const Case cases[] = {
        {"empty", {}, "empty file"},
        {"other first byte", with_first_byte('X'), "not a BMP file"},
        {"other second byte", patched(0, 'B' | 'A' << 8, 2), "not a BMP file"},
        {"raw dump 0xFD", with_first_byte(0xFD), "raw memory dumps are not supported"},
        {"raw dump 0xFE", with_first_byte(0xFE), "raw memory dumps are not supported"},
        {"header cut short", Bytes(valid.begin(), valid.begin() + 53), "truncated header"},
        {"12-byte header", patched(14, 12), "information header of 12 bytes is not supported"},
        {"108-byte header", patched(14, 108), "information header of 108 bytes is not supported"},
        {"124-byte header", patched(14, 124), "information header of 124 bytes is not supported"},
        {"16 bits", patched(28, 16, 2), "16 bits per pixel is not supported"},
        {"15 bits", patched(28, 15, 2), "15 bits per pixel is not supported"},
        {"0 bits", patched(28, 0, 2), "0 bits per pixel is not supported"},
        {"2 bits", patched(28, 2, 2), "2 bits per pixel is not supported"},
        {"run-length compressed", patched(30, 1), "compressed pixel data is not supported"},
        {"bit-field masks", patched(30, 3), "compressed pixel data is not supported"},
        {"zero width", patched(18, 0), "a width of 0 pixels is not supported"},
        {"negative width", patched(18, 0xFFFFFFFD), "a width of -3 pixels is not supported"},
        {"most negative width", patched(18, 0x80000000),
         "a width of -2147483648 pixels is not supported"},
        {"palette cut short", patched(10, 54 + 256 * 4), "truncated palette"},
        {"huge offset", patched(10, 0xFFFFFFFF), "truncated palette"},
        {"huge width", huge(int32_max, 1, 32, 54), "truncated pixel data"},
        {"huge height", huge(1, int32_max, 1, 54), "truncated pixel data"},
        {"huge width and height", huge(int32_max, int32_max, 24, 54), "truncated pixel data"},
        {"huge everything", huge(int32_max, int32_max, 32, 0xFFFFFFFF), "truncated palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = backdrop_screen();
        const Result<> result = load_bmp_bytes(*screen, c.file);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(reason_of(result), c.reason);
        EXPECT_EQ(first_mismatch(*screen, [](int, int) { return backdrop; }), "");
    }
}

// A file of 54 bytes and 16 GiB with holes: `header`, then each of `pixels` (offset, value) as
// 4 bytes.
bool write_sparse_file(const std::string& path, const Bytes& header,
                       const std::vector<std::pair<std::uint64_t, std::uint32_t>>& pixels) {
    // Exactly the 4,096 rows of 4 MiB that the test below declares, plus the headers.
    constexpr std::uint64_t file_size = 54 + (std::uint64_t{16} << 30);
    // Emptying the file first removes the pixels of the previous case; extending it afterwards
    // leaves holes, which read as zero and take up no data blocks.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool written = descriptor >= 0 && ::ftruncate(descriptor, file_size) == 0 &&
                   ::pwrite(descriptor, header.data(), header.size(), 0) == 54;
    for (const auto& [offset, value] : pixels) {
        Bytes bytes(4);
        put_u32(bytes, 0, value);
        // Once a write has failed, the flag stays false and the remaining writes are skipped.
        written = written && ::pwrite(descriptor, bytes.data(), 4, static_cast<off_t>(offset)) == 4;
    }
    // The close comes before the test of `written`, so the descriptor is closed even when a write
    // failed.
    return descriptor >= 0 && ::close(descriptor) == 0 && written;
}

// Rows that are never drawn are passed over, not read: a picture whose file declares gigabytes
// draws exactly what a small file with the same drawn pixels does, and reads little of itself,
// from a file and from memory alike.
TEST(LoadBmp, PassesOverWhatItDoesNotDraw) {
    // The byte counts below are taken from the optional without another check, so the test has to
    // stop here when there are none.
    if (!bytes_read_by_process()) {
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    }
    // 4 MiB rows: 480 drawn of 4,096, the first 3,616 in the file lie below the Screen.
    constexpr std::int32_t wide = 1 << 20;
    constexpr std::int32_t tall = 4096;
    // The columns used stay below 1,000, so each marker is unique, and the top bit keeps it apart
    // from the zeros of the holes.
    auto marker = [](int column, int row) {
        return 0x80000000u + static_cast<std::uint32_t>(row * 1000 + column);
    };
    // Columns 638 and 639 are the last two shown; 640 is the first beyond the Screen, so its
    // marker must not appear.
    const int marked_columns[] = {0, 1, 638, 639, 640};
    const int marked_rows[] = {0, 1, 240, 478, 479};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> huge_pixels;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> small_pixels;
    for (const int row : marked_rows) {
        for (const int column : marked_columns) {
            // Row 0 is stored last. Row 479, the first one drawn, starts 3,616 rows of 4 MiB into
            // the pixel data, a little over 14 GiB, so the sum has to be done in 64 bits; starting
            // it with a std::uint64_t does that.
            huge_pixels.emplace_back(54 + (std::uint64_t{tall} - 1 - row) * 4 * wide + 4 * column,
                                     marker(column, row));
            // The same markers in a picture of 641 columns and 480 rows, whose rows take 2,564
            // bytes and need no padding.
            small_pixels.emplace_back(54 + std::uint64_t(479 - row) * 4 * 641 + 4 * column,
                                      marker(column, row));
        }
    }
    // Finds the marker by its offset in the small file; other pixels are 0, just as the holes of
    // the sparse file read.
    auto small_value = [&](int column, int row) -> std::uint32_t {
        for (const auto& [offset, value] : small_pixels) {
            if (offset == 54 + std::uint64_t(479 - row) * 4 * 641 + 4 * column) {
                return value;
            }
        }
        return 0;
    };
    const Bytes small_drawn = encode_bmp(641, 480, 32, {}, small_value);

    struct Case {
        const char* name;
        Bytes huge_header;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> huge_pixels;
        Bytes small_file;
    };
    const Case cases[] = {
        {"4 MiB rows, 4,096 of them", bmp_header(wide, tall, 32, 54), huge_pixels, small_drawn},
        // Its first row alone would end past the file: nothing is drawn, as from the header alone.
        {"width and height 2^31 - 1",
         bmp_header(int32_max, int32_max, 32, 54),
         {},
         bmp_header(int32_max, int32_max, 32, 54)},
    };
    // A folder of this process's own: truncating a file that another process maps kills it.
    const TempFolder folder("bmp_test");
    const std::string path = folder / "sparse.bmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file system may lack holes or refuse the size; that says nothing about the loader, so
        // the test is skipped, not failed.
        if (!write_sparse_file(path, c.huge_header, c.huge_pixels)) {
            GTEST_SKIP() << "the temporary directory holds no 16 GiB sparse file";
        }
        auto small = backdrop_screen();
        const Result<> small_result = load_bmp_bytes(*small, c.small_file);
        ScreenAccess small_access(*small);
        auto drawn_small = [&](int column, int row) { return small_access.row(row)[column]; };

        auto from_file = backdrop_screen();
        // Taken right before the load, so that the difference covers this one call and not the
        // writing of the file.
        const std::uint64_t read_before = *bytes_read_by_process();
        const Result<> file_result = load_bmp(*from_file, path);
        // The shown part of 480 rows is 480 * 2,560 bytes, about 1.2 MiB. The limit of 8 MiB
        // leaves room for buffering, but not for reading whole rows: three of them already take 12
        // MiB.
        EXPECT_LT(*bytes_read_by_process() - read_before, std::uint64_t{8} << 20);
        EXPECT_EQ(file_result.ok(), small_result.ok());
        EXPECT_EQ(reason_of(file_result), reason_of(small_result));
        EXPECT_EQ(first_mismatch(*from_file, drawn_small), "");

        const int descriptor = ::open(path.c_str(), O_RDONLY);
        const std::size_t size = 54 + (std::size_t{16} << 30);
        // A mapping outlives its descriptor, so the descriptor can be closed at once. If the open
        // failed, the mapping fails as well and the assertion after it reports that.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        ::close(descriptor);
        ASSERT_NE(mapped, MAP_FAILED);
        auto from_memory = backdrop_screen();
        const Result<> memory_result = load_bmp_bytes(
            *from_memory, std::span(static_cast<const unsigned char*>(mapped), size));
        ::munmap(mapped, size);
        EXPECT_EQ(memory_result.ok(), small_result.ok());
        EXPECT_EQ(reason_of(memory_result), reason_of(small_result));
        EXPECT_EQ(first_mismatch(*from_memory, drawn_small), "");
    }
}

TEST(LoadBmp, ReportsFilesItCannotRead) {
    auto screen = backdrop_screen();
    const TempFolder folder("bmp_test");
    const Result<> missing = load_bmp(*screen, folder / "no_such_file.bmp");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(reason_of(missing), "cannot open: No such file or directory");

    const Result<> directory = load_bmp(*screen, folder.path().string());
    EXPECT_FALSE(directory.ok());
    EXPECT_EQ(reason_of(directory), "cannot open: Is a directory");

    // A FIFO with no writer would block the loader for ever.
    const std::string fifo = folder / "fifo.bmp";
    // Without the FIFO the load would fail for a missing file, so the test stops here if it cannot
    // be made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Result<> from_fifo = load_bmp(*screen, fifo);
    EXPECT_FALSE(from_fifo.ok());
    EXPECT_EQ(reason_of(from_fifo), "cannot open: not a regular file");
    // One Screen served all three loads, so this single comparison shows that none of them drew.
    EXPECT_EQ(first_mismatch(*screen, [](int, int) { return backdrop; }), "");
}

}  // namespace
