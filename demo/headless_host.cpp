#include "demo/headless_host.h"

#include <utility>

DemoHost headless_demo_host(std::optional<std::uint32_t> seed,
                            std::function<bool(std::int64_t frame, Screen& screen)> after_drawing) {
    DemoHost host;
    host.open_screen = [] {
        return OpenedScreen{open_headless_screen(demo_screen_width, demo_screen_height), {}};
    };
    host.play_sound = false;
    host.seed = seed;
    host.after_drawing = std::move(after_drawing);
    return host;
}
