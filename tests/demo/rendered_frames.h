#pragma once

// Runs the demo's own sequence on a headless Screen, silent, and keeps copies of chosen frames
// (0 is the backdrop). The tests' working directory holds no "horse.bmp", so no picture is
// drawn.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "demo/run_demo.h"
#include "platform/colour.h"
#include "platform/screen.h"

struct Frame {
    std::vector<Colour> pixels;  // 640 × 480, row by row

    Colour at(int column, int row) const {
        return pixels[static_cast<std::size_t>(row) * 640 + static_cast<std::size_t>(column)];
    }
};

inline std::map<std::int64_t, Frame> render_frames(std::uint32_t seed,
                                                   const std::set<std::int64_t>& frames) {
    std::map<std::int64_t, Frame> kept;
    DemoHost host;
    host.open_screen = [] { return OpenedScreen{open_headless_screen(640, 480), {}}; };
    host.play_sound = false;
    host.seed = seed;
    host.after_drawing = [&](std::int64_t frame, Screen& screen) {
        if (frames.contains(frame)) {
            ScreenAccess access(screen);
            Frame& copy = kept[frame];
            for (int row = 0; row < access.height(); ++row) {
                copy.pixels.insert(copy.pixels.end(), access.row(row),
                                   access.row(row) + access.width());
            }
        }
        return frame < *frames.rbegin();
    };
    run_demo(host);
    return kept;
}
