// The platform's hot path against the straightforward versions in tests/support, in one run:
// one 3 × 17 put_image (the demo's stamp) in each mode, the blend kernels alone, the demo's own
// drawing functions one by one, and a whole frame of the demo against the oracle's model of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "demo/frame_state.h"
#include "demo/rainbow_bars.h"
#include "demo/run_demo.h"
#include "demo/text_strips.h"
#include "platform/graphics/blend.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image.h"
#include "platform/graphics/scale_rows.h"
#include "platform/graphics/screen.h"
#include "tests/support/frame_work.h"
#include "tests/support/reference_drawing.h"
#include "tests/support/screen_snapshot.h"

namespace {

using PutImage = void (*)(Screen&, float, float, const Image&, int, int, int, int, PutMode, int);

std::unique_ptr<Image> noisy_strip() {
    auto strip = image_create(strip_width, strip_height, 0);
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
void BM_blend_three_of_four_3x17(benchmark::State& state) {
    blend_3x17(state, &blend_three_of_four);
}

// The demo's frames from frame 400 on, through one sway of the wave (628 frames), where both
// texts are in view; the state runs on, and starts over after the sway.
constexpr int first_frame = 400;
constexpr int sway_frames = 628;

struct SwayingState {
    FrameState start = frame_work::state_before_frame(first_frame);
    FrameState now = start;
    int frames_done = 0;

    void next() {
        if (++frames_done == sway_frames) {
            now = start;
            frames_done = 0;
        }
    }
};

std::unique_ptr<Screen> noisy_screen() {
    auto screen = open_headless_screen(640, 480);
    std::mt19937 noise(11);
    fill_with_noise(*screen, noise);
    return screen;
}

void BM_make_and_free_text_strips(benchmark::State& state) {
    SwayingState frames;
    for (auto _ : state) {
        TextStrips strips = make_text_strips(frames.now);
        benchmark::DoNotOptimize(strips.bits->pixels.data());
        free_text_strips(strips);
        step_frame_state(frames.now);
        frames.next();
    }
}

void BM_draw_tangent_columns(benchmark::State& state) {
    const auto screen = noisy_screen();
    SwayingState frames;
    for (auto _ : state) {
        state.PauseTiming();
        TextStrips strips = make_text_strips(frames.now);
        step_frame_state(frames.now);
        state.ResumeTiming();
        draw_tangent_columns(*screen, strips, frames.now);
        state.PauseTiming();
        free_text_strips(strips);
        frames.next();
        state.ResumeTiming();
    }
}

void BM_draw_rainbow_bars(benchmark::State& state) {
    const auto screen = noisy_screen();
    SwayingState frames;
    for (auto _ : state) {
        step_frame_state(frames.now);
        draw_rainbow_bars(*screen, frames.now);
        frames.next();
    }
}

// A whole frame an iteration: the demo's own, and the oracle's model of it. On a headless
// Screen the demo's retrace wait returns at once.
template <typename Frame>
void frames(benchmark::State& state, Frame frame) {
    const auto screen = noisy_screen();
    SwayingState frames;
    for (auto _ : state) {
        frame(*screen, frames.now);
        frames.next();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_frame(benchmark::State& state) {
    frames(state, [](Screen& screen, FrameState& now) {
        benchmark::DoNotOptimize(run_frame(screen, now));
    });
}
void BM_frame_reference(benchmark::State& state) {
    frames(state, &frame_work::reference_frame);
}

// A whole 640x480 Screen onto a target of exactly its size at the scale in the benchmark's
// argument, by scale_rows.
void BM_scale_rows(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<Colour> screen(640 * 480, 0x00123456);
    std::vector<Colour> target(static_cast<std::size_t>(640 * scale) * 480 * scale);
    for (auto _ : state) {
        scale_rows({screen.data(), 640, 480, 640}, 0, 480,
                   {target.data(), 640 * scale, 480 * scale, 640 * scale}, scale, 0, 0);
        benchmark::ClobberMemory();
    }
}

// The same by the plain loop of bench/floor_presenter: each pixel stored `scale` times, the
// wide row copied down by memcpy.
void BM_scale_rows_plain(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<Colour> screen(640 * 480, 0x00123456);
    std::vector<Colour> target(static_cast<std::size_t>(640 * scale) * 480 * scale);
    const std::size_t wide = 640 * static_cast<std::size_t>(scale);
    for (auto _ : state) {
        for (int row = 0; row < 480; ++row) {
            Colour* first = target.data() + static_cast<std::size_t>(row) * scale * wide;
            Colour* out = first;
            for (int column = 0; column < 640; ++column) {
                for (int copy = 0; copy < scale; ++copy) {
                    *out++ = screen[static_cast<std::size_t>(row) * 640 + column];
                }
            }
            for (int copy = 1; copy < scale; ++copy) {
                std::memcpy(first + copy * wide, first, wide * sizeof(Colour));
            }
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_scale_rows)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scale_rows_plain)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_put_image_blend_3x17);
BENCHMARK(BM_put_image_blend_3x17_reference);
BENCHMARK(BM_put_image_copy_3x17);
BENCHMARK(BM_put_image_copy_3x17_reference);
BENCHMARK(BM_blend_block_3x17_portable);
#if defined(__SSE2__)
BENCHMARK(BM_blend_block_3x17_sse2);
#endif
BENCHMARK(BM_blend_three_of_four_3x17);
BENCHMARK(BM_make_and_free_text_strips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_draw_tangent_columns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_draw_rainbow_bars)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_frame_reference)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
