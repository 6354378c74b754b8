// The platform's hot path against the straightforward versions in tests/support, in one run:
// one 3 × 17 put_image (the demo's stamp) in each mode, the blend kernels alone, and a whole
// frame's worth of the demo's platform work.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "platform/blend.h"
#include "platform/draw.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "tests/support/frame_work.h"
#include "tests/support/reference_drawing.h"
#include "tests/support/screen_snapshot.h"

namespace {

using PutImage = void (*)(Screen&, float, float, const Image&, int, int, int, int, PutMode, int);

std::unique_ptr<Image> noisy_strip() {
    auto strip = image_create(frame_work::strip_width, frame_work::strip_height, 0);
    std::mt19937 generator(5);
    for (Colour& pixel : strip->pixels) {
        pixel = static_cast<Colour>(generator()) & 0x00FFFFFF;
    }
    return strip;
}

// Wholly visible 3 × 17 stamps at the demo's column positions, moving down the Screen.
void stamp_3x17(benchmark::State& state, PutImage put, PutMode mode) {
    auto screen = open_headless_screen(640, 480);
    std::mt19937 noise(3);
    fill_with_noise(*screen, noise);
    const auto strip = noisy_strip();
    int r = 0;
    int y = 100;
    for (auto _ : state) {
        put(*screen, static_cast<float>(r), static_cast<float>(y), *strip, r, 0, r + 2, 16, mode,
            10);
        r = r < 636 ? r + 2 : 0;
        y = y < 400 ? y + 1 : 100;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_put_image_blend_3x17(benchmark::State& state) {
    stamp_3x17(state, &put_image, PutMode::blend);
}
void BM_put_image_blend_3x17_reference(benchmark::State& state) {
    stamp_3x17(state, &reference::put_image, PutMode::blend);
}
void BM_put_image_copy_3x17(benchmark::State& state) {
    stamp_3x17(state, &put_image, PutMode::copy);
}
void BM_put_image_copy_3x17_reference(benchmark::State& state) {
    stamp_3x17(state, &reference::put_image, PutMode::copy);
}

// The blend of one 3 × 17 block without the lock, clipping or marks.
void blend_3x17(benchmark::State& state, void (*kernel)(const PixelBlock&, int)) {
    std::vector<Colour> screen(640 * 480, 0x00405060);
    const auto strip = noisy_strip();
    int r = 0;
    for (auto _ : state) {
        kernel({screen.data() + 100 * 640 + r, 640, strip->pixels.data() + r, 640, 3, 17}, 10);
        benchmark::ClobberMemory();
        r = r < 636 ? r + 2 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_blend_block_3x17_portable(benchmark::State& state) {
    blend_3x17(state, &blend_block_portable);
}
#if defined(__SSE2__)
void BM_blend_block_3x17_sse2(benchmark::State& state) {
    blend_3x17(state, &blend_block_sse2);
}
#endif

// One frame an iteration, through one sway of the wave from frame 400 on, where both texts are
// in view. The stamps' heights are the demo's but worked out beforehand: tan is the demo's
// work, not the platform's.
void frames(benchmark::State& state, const frame_work::DrawingOperations& operations) {
    constexpr int first_frame = 400;
    constexpr int frame_count = 628;
    const std::vector<frame_work::FrameInputs> inputs =
        frame_work::demo_frames(first_frame, frame_count);
    std::vector<frame_work::StampHeights> heights_by_wave;
    for (int wave = -10; wave <= 10; ++wave) {
        heights_by_wave.push_back(frame_work::stamp_heights(wave));
    }
    auto screen = open_headless_screen(640, 480);
    std::mt19937 noise(11);
    fill_with_noise(*screen, noise);
    std::size_t frame = 0;
    for (auto _ : state) {
        const frame_work::FrameInputs& now = inputs[frame];
        frame_work::run_frame(*screen, now,
                              heights_by_wave[static_cast<std::size_t>(now.wave + 10)], operations);
        frame = frame + 1 < inputs.size() ? frame + 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_frame(benchmark::State& state) {
    frames(state, frame_work::platform_operations);
}
void BM_frame_reference(benchmark::State& state) {
    frames(state, frame_work::reference_operations);
}

}  // namespace

BENCHMARK(BM_put_image_blend_3x17);
BENCHMARK(BM_put_image_blend_3x17_reference);
BENCHMARK(BM_put_image_copy_3x17);
BENCHMARK(BM_put_image_copy_3x17_reference);
BENCHMARK(BM_blend_block_3x17_portable);
#if defined(__SSE2__)
BENCHMARK(BM_blend_block_3x17_sse2);
#endif
BENCHMARK(BM_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_frame_reference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
