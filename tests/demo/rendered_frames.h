#pragma once

// Runs the demo's own sequence on a headless Screen, silent, and keeps copies of chosen frames
// (0 is the backdrop). The tests' working directory holds no "horse.bmp", so no picture is
// drawn.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "demo/headless_host.h"
#include "demo/run_demo.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/screen.h"

struct Frame {
    std::vector<Colour> pixels;  // demo_screen_width × demo_screen_height, row by row

    Colour at(int column, int row) const {
        return pixels[static_cast<std::size_t>(row) * demo_screen_width +
                      static_cast<std::size_t>(column)];
    }
};

inline std::map<std::int64_t, Frame> render_frames(std::uint32_t seed,
                                                   const std::set<std::int64_t>& frames) {
    std::map<std::int64_t, Frame> kept;
    run_headless_demo(seed, [&](std::int64_t frame, Screen& screen) {
        if (frames.contains(frame)) {
            kept[frame].pixels = copy_screen_pixels(screen);
        }
        return frame < *frames.rbegin();
    });
    return kept;
}
