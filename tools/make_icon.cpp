// make_icon: the desktop icon, drawn from one of the demo's own frames: the top-right corner of
// frame 700 with seed 1 (the bent end of the scroll text under the top bar), halved by
// averaging each 2 x 2 block.
//
//   make_icon ASSETS_DIR OUT.png

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "demo/headless_host.h"
#include "demo/run_demo.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/screen.h"
#include "tools/png_writer.h"

namespace {

constexpr std::int64_t icon_frame = 700;
constexpr int icon_size = 128;
constexpr int corner_size = icon_size * 2;
constexpr int corner_column = demo_screen_width - corner_size;

// The mean of one channel over the 2 x 2 block at (column, row), rounded to nearest.
int block_mean(const std::vector<Colour>& frame, int column, int row, int (*channel)(Colour)) {
    const auto at = [&](int block_column, int block_row) {
        return channel(
            frame[static_cast<std::size_t>(block_row) * demo_screen_width + block_column]);
    };
    return (at(column, row) + at(column + 1, row) + at(column, row + 1) + at(column + 1, row + 1) +
            2) /
           4;
}

std::vector<Colour> halve_corner(const std::vector<Colour>& frame) {
    std::vector<Colour> icon;
    icon.reserve(static_cast<std::size_t>(icon_size) * icon_size);
    for (int row = 0; row < corner_size; row += 2) {
        for (int column = corner_column; column < demo_screen_width; column += 2) {
            icon.push_back(make_colour(block_mean(frame, column, row, red_of),
                                       block_mean(frame, column, row, green_of),
                                       block_mean(frame, column, row, blue_of)));
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon ASSETS_DIR OUT.png\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::absolute(argv[2]);
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "make_icon: %s\n",
                     failure_text({"change into", argv[1], error.message()}).c_str());
        return 1;
    }

    std::vector<Colour> icon;
    run_headless_demo(1, [&](std::int64_t frame, Screen& screen) {
        if (frame == icon_frame) {
            icon = halve_corner(copy_screen_pixels(screen));
        }
        return frame < icon_frame;
    });

    if (const std::optional<Failure> failure =
            write_png_rgb(out.string(), icon_size, icon_size, icon.data())) {
        std::fprintf(stderr, "make_icon: %s\n", failure_text(*failure).c_str());
        return 1;
    }
    return 0;
}
