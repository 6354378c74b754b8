// Writes the BMP fuzzer's seed corpus: one tiny valid file per bit depth, with padded rows.
//
// Usage: make_bmp_seeds <folder>    (the corpus is fuzz/bmp-seeds)

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image_files/bmp_writer.h"

namespace {

// `pixel` gives a palette index where `palette` is filled (1, 4 and 8 bits) and the colour value
// itself where it is empty (24 and 32 bits). As a plain function pointer it takes only lambdas
// without captures.
struct Seed {
    const char* name;
    int width;
    int bits_per_pixel;
    std::vector<std::uint32_t> palette;
    std::uint32_t (*pixel)(int column, int row);  // two rows, row 0 at the top
};

// Every entry differs, and each part stays within its byte: index 15 gives 240, 15 and 15, so
// 0xF00F0F.
std::vector<std::uint32_t> sixteen_entries() {
    std::vector<std::uint32_t> entries;
    for (std::uint32_t index = 0; index < 16; ++index) {
        entries.push_back(index * 16 << 16 | (255 - index * 16) << 8 | index);
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bmp_seeds <folder>\n");
        return 1;
    }
    // Nine 1-bit pixels spill one bit into a second byte, which BMP then pads to four.
    const Seed seeds[] = {
        {"1bit-9x2.bmp",
         9,
         1,
         {0x000000, 0x302010},
         [](int column, int row) { return static_cast<std::uint32_t>(column + row) % 2; }},
        {"4bit-3x2.bmp", 3, 4, sixteen_entries(),
         [](int column, int row) {
             // Row 0 reads 15, 14, 13 and row 1 reads 0, 1, 2, so both ends of the palette are
             // used.
             return static_cast<std::uint32_t>(row == 0 ? 15 - column : column);
         }},
        {"8bit-3x2.bmp",
         3,
         8,
         {0x000000, 0x302010, 0xFFFFFF},
         [](int column, int row) {
             return static_cast<std::uint32_t>(row == 0 ? 2 - column : column);
         }},
        {"24bit-3x2.bmp", 3, 24, {}, [](int, int row) { return row == 0 ? 0x8000FFu : 0x302010u; }},
        {"32bit-2x2.bmp",
         2,
         32,
         {},
         [](int, int row) { return row == 0 ? 0x04030201u : 0x80302010u; }},
    };
    for (const Seed& seed : seeds) {
        const std::vector<unsigned char> bytes =
            bmp_writer::encode(seed.width, 2, seed.bits_per_pixel, seed.palette, seed.pixel);
        const std::string path = std::string(argv[1]) + "/" + seed.name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream failed, so this one test covers both; flushing
        // first brings out errors that the destructor would swallow. Seeds already written stay in
        // the folder.
        if (!file.flush()) {
            std::fprintf(stderr, "make_bmp_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
