// The BMP loader onto a headless Screen: the demo's picture from its file and from memory, a
// whole Screen of 32-bit pixels, and a file that declares far more than is drawn.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bmp.h"
#include "platform/graphics/screen.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[offset + static_cast<std::size_t>(index)] =
            static_cast<unsigned char>(value >> (8 * index));
    }
}

// An uncompressed file of `width` × `height` with `palette_entries` grey entries and rows of
// varying bytes.
Bytes make_bmp(int width, int height, int bits, int palette_entries) {
    const std::uint32_t data_offset = 54 + 4 * static_cast<std::uint32_t>(palette_entries);
    Bytes file(data_offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 10, data_offset);
    put_u32(file, 14, 40);
    put_u32(file, 18, static_cast<std::uint32_t>(width));
    put_u32(file, 22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = static_cast<unsigned char>(bits);
    for (int entry = 0; entry < palette_entries; ++entry) {
        for (int channel = 0; channel < 3; ++channel) {
            file[54 + 4 * static_cast<std::size_t>(entry) + static_cast<std::size_t>(channel)] =
                static_cast<unsigned char>(entry);
        }
    }
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    for (std::size_t index = 0; index < row_bytes * static_cast<std::size_t>(height); ++index) {
        file.push_back(static_cast<unsigned char>(index * 7 % 251));
    }
    return file;
}

std::string write_file(const std::string& name, const Bytes& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bmp_bench_" + std::to_string(::getpid()) + "_" + name))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

void load_from_file(benchmark::State& state, const Bytes& file) {
    const std::string path = write_file("picture.bmp", file);
    const auto screen = open_headless_screen(640, 480);
    for (auto _ : state) {
        static_cast<void>(load_bmp(*screen, path));
    }
    std::remove(path.c_str());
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
