#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "demo/run_demo.h"
#include "platform/graphics/screen.h"

// Runs the demo on a headless 640 × 480 Screen, a host with no caption and no sound: the random
// source seeded by `seed` (from the clock when none), `after_drawing` and `asset_refused`
// called as DemoHost describes.
void run_headless_demo(std::optional<std::uint32_t> seed,
                       std::function<bool(std::int64_t frame, Screen& screen)> after_drawing,
                       decltype(DemoHost::asset_refused) asset_refused = {});
