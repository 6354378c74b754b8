#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "demo/run_demo.h"
#include "platform/graphics/screen.h"

// A host that runs the demo on a headless 640 × 480 Screen, silent, with the random source
// seeded by `seed` (from the clock when none), calling `after_drawing` as DemoHost describes.
DemoHost headless_demo_host(std::optional<std::uint32_t> seed,
                            std::function<bool(std::int64_t frame, Screen& screen)> after_drawing);
