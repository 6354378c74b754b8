// The BMP loader onto a headless Screen: a picture of the demo's picture's size and depth from
// its file and from memory, a whole Screen of 32-bit pixels, a 1-bit picture larger than the
// Screen, and a wide file of which a small part is drawn.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bmp.h"
#include "platform/graphics/screen.h"
#include "platform/image_files/bmp_writer.h"
#include "tests/support/temp_folder.h"

namespace {

using bmp_writer::Bytes;

// An uncompressed file of `width` × `height` with `palette_entries` grey entries and varying
// pixels.
Bytes make_bmp(int width, int height, int bits, int palette_entries) {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t entry = 0; entry < static_cast<std::uint32_t>(palette_entries); ++entry) {
        palette.push_back(entry * 0x010101);
    }
    const std::uint32_t index_mask = bits <= 8 ? (1u << bits) - 1 : 0xFFFFFFFF;
    return bmp_writer::encode(width, height, bits, palette, [&](int column, int row) {
        return static_cast<std::uint32_t>(column * 7 + row * 0x10301) & index_mask;
    });
}

void load_from_file(benchmark::State& state, const Bytes& file) {
    const TempFolder folder("bmp_bench");
    const std::string path = folder / "picture.bmp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const auto screen = open_headless_screen(640, 480);
    for (auto _ : state) {
        static_cast<void>(load_bmp(*screen, path));
    }
}

void load_from_memory(benchmark::State& state, const Bytes& file) {
    const auto screen = open_headless_screen(640, 480);
    for (auto _ : state) {
        static_cast<void>(load_bmp_bytes(*screen, file));
    }
}

// The demo's picture is 210 × 158 at 8 bits a pixel.
void BM_load_bmp_picture_file(benchmark::State& state) {
    load_from_file(state, make_bmp(210, 158, 8, 28));
}
void BM_load_bmp_picture_memory(benchmark::State& state) {
    load_from_memory(state, make_bmp(210, 158, 8, 28));
}
void BM_load_bmp_screen_32bit_file(benchmark::State& state) {
    load_from_file(state, make_bmp(640, 480, 32, 0));
}
void BM_load_bmp_1bit_700x500_file(benchmark::State& state) {
    load_from_file(state, make_bmp(700, 500, 1, 2));
}
// 2,048 rows of 4,096 pixels (24 MiB), of which 480 rows of 640 are drawn.
void BM_load_bmp_wide_tall_file(benchmark::State& state) {
    load_from_file(state, make_bmp(4096, 2048, 24, 0));
}

}  // namespace

BENCHMARK(BM_load_bmp_picture_file)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_bmp_picture_memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_bmp_screen_32bit_file)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_bmp_1bit_700x500_file)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_load_bmp_wide_tall_file)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
