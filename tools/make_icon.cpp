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

#include "demo/run_demo.h"
#include "platform/colour.h"
#include "platform/screen.h"
#include "tools/png_writer.h"

namespace {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr std::int64_t icon_frame = 700;
constexpr int icon_size = 128;
constexpr int corner_size = icon_size * 2;
constexpr int corner_column = screen_width - corner_size;

// The mean of one channel over the 2 x 2 block at (column, row), rounded to nearest.
int block_mean(ScreenAccess& access, int column, int row, int (*channel)(Colour)) {
    const int sum = channel(access.row(row)[column]) + channel(access.row(row)[column + 1]) +
                    channel(access.row(row + 1)[column]) + channel(access.row(row + 1)[column + 1]);
    return (sum + 2) / 4;
}

std::vector<Colour> halve_corner(Screen& screen) {
    ScreenAccess access(screen);
    std::vector<Colour> icon;
    icon.reserve(static_cast<std::size_t>(icon_size) * icon_size);
    for (int row = 0; row < corner_size; row += 2) {
        for (int column = corner_column; column < screen_width; column += 2) {
            icon.push_back(make_colour(block_mean(access, column, row, red_of),
                                       block_mean(access, column, row, green_of),
                                       block_mean(access, column, row, blue_of)));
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
        std::fprintf(stderr, "make_icon: cannot change into %s: %s\n", argv[1],
                     error.message().c_str());
        return 1;
    }

    std::vector<Colour> icon;
    DemoHost host;
    host.open_screen = [] {
        return OpenedScreen{open_headless_screen(screen_width, screen_height), {}};
    };
    host.play_sound = false;
    host.seed = 1;
    host.after_drawing = [&](std::int64_t frame, Screen& screen) {
        if (frame == icon_frame) {
            icon = halve_corner(screen);
        }
        return frame < icon_frame;
    };
    run_demo(host);

    const PngWriteResult written = write_png_rgb(out.string(), icon_size, icon_size, icon.data());
    if (!written.ok) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", out.c_str(),
                     written.reason.c_str());
        return 1;
    }
    return 0;
}
