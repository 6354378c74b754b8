// make_icon: the desktop icons, drawn from one of the demo's own frames: the top-right corner of
// frame 700 with seed 1 (the bent end of the scroll text under the top bar), as
// OUT_DIR/kurvolino-N.png for each size N of 48, 64, 128 and 256.
//
//   make_icon ASSETS_DIR OUT_DIR

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "demo/headless_host.h"
#include "demo/run_demo.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/screen.h"
#include "programs/scrolldemo-frames/png_writer.h"

namespace {

constexpr std::int64_t icon_frame = 700;

// Each icon pixel is the mean of a `block` x `block` square of frame pixels, drawn as an
// `enlarge` x `enlarge` square: whole numbers both, so that no icon pixel blends two squares
// and the pixel art stays sharp. 128 and 64 show the 256-pixel corner at a half and a quarter;
// 256 is the 128 one with each pixel doubled, as the window's scale 2 shows the demo. 48 is no
// whole part of 256, so it shows a 240-pixel corner at a fifth, nearly the same view.
struct IconSize {
    int size;
    int block;
    int enlarge;
};
constexpr IconSize icon_sizes[] = {{48, 5, 1}, {64, 4, 1}, {128, 2, 1}, {256, 2, 2}};

// The mean of one channel over the block x block square at (column, row), rounded to nearest.
int block_mean(const std::vector<Colour>& frame, int column, int row, int block,
               int (*channel)(Colour)) {
    int sum = 0;
    for (int block_row = row; block_row < row + block; ++block_row) {
        for (int block_column = column; block_column < column + block; ++block_column) {
            sum += channel(
                frame[static_cast<std::size_t>(block_row) * demo_screen_width + block_column]);
        }
    }
    const int count = block * block;
    return (sum + count / 2) / count;
}

std::vector<Colour> draw_icon(const std::vector<Colour>& frame, IconSize icon) {
    const int icon_pixels = icon.size / icon.enlarge;
    const int corner_column = demo_screen_width - icon_pixels * icon.block;
    std::vector<Colour> pixels;
    pixels.reserve(static_cast<std::size_t>(icon.size) * icon.size);
    for (int row = 0; row < icon.size; ++row) {
        const int frame_row = row / icon.enlarge * icon.block;
        for (int column = 0; column < icon.size; ++column) {
            const int frame_column = corner_column + column / icon.enlarge * icon.block;
            pixels.push_back(
                make_colour(block_mean(frame, frame_column, frame_row, icon.block, red_of),
                            block_mean(frame, frame_column, frame_row, icon.block, green_of),
                            block_mean(frame, frame_column, frame_row, icon.block, blue_of)));
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon ASSETS_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out_dir = std::filesystem::absolute(argv[2]);
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "make_icon: %s\n",
                     failure_text({"change into", argv[1], error.message()}).c_str());
        return 1;
    }

    std::vector<Colour> frame_pixels;
    run_headless_demo(1, [&](std::int64_t frame, Screen& screen) {
        if (frame == icon_frame) {
            frame_pixels = copy_screen_pixels(screen);
        }
        return frame < icon_frame;
    });

    for (const IconSize icon : icon_sizes) {
        const std::filesystem::path out =
            out_dir / ("kurvolino-" + std::to_string(icon.size) + ".png");
        if (const Result<> written = write_png_rgb(out.string(), icon.size, icon.size,
                                                   draw_icon(frame_pixels, icon).data());
            !written) {
            std::fprintf(stderr, "make_icon: %s\n", failure_text(written.failure()).c_str());
            return 1;
        }
    }
    return 0;
}
