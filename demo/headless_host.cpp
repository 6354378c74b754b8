#include "demo/headless_host.h"

#include <utility>

void run_headless_demo(std::optional<std::uint32_t> seed,
                       std::function<bool(std::int64_t frame, Screen& screen)> after_drawing,
                       decltype(DemoHost::asset_refused) asset_refused) {
    DemoHost host;
    host.open_screen = [] {
        return OpenedScreen{open_headless_screen(demo_screen_width, demo_screen_height)};
    };
    host.seed = seed;
    host.after_drawing = std::move(after_drawing);
    host.asset_refused = std::move(asset_refused);
    // A headless Screen always opens, so the run has no failure to hand back.
    static_cast<void>(run_demo(host));
}
