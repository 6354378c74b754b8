// The demo's own work per frame, and the headless frame renderer's speed against the tests'
// straightforward model of the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "demo/backdrop.h"
#include "demo/frame_state.h"
#include "demo/headless_host.h"
#include "demo/run_demo.h"
#include "platform/graphics/screen.h"
#include "tests/support/frame_work.h"

namespace {

constexpr std::int64_t frames_in_a_run = 2000;

// One frame's whole work, run_frame on a headless Screen, whose retrace wait returns at once:
// the strips, the state step, the columns, the bars, freeing the strips and the key test. The
// state runs on from frame to frame, so the texts move through their strips as in the demo.
void BM_DemoFrameWork(benchmark::State& bench) {
    const auto screen = open_headless_screen(demo_screen_width, demo_screen_height);
    FrameState state;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(run_frame(*screen, state));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The share of a 60 Hz refresh period that one frame's work takes.
    bench.counters["share_of_60Hz_period"] =
        elapsed.count() / static_cast<double>(bench.iterations()) * 60.0;
}
BENCHMARK(BM_DemoFrameWork)->Unit(benchmark::kMicrosecond);

void report_frame_rate(benchmark::State& bench) {
    bench.counters["frames_per_second"] = benchmark::Counter(
        static_cast<double>(bench.iterations() * frames_in_a_run), benchmark::Counter::kIsRate);
}

// The frame renderer's run without saving: backdrop and 2,000 frames on a headless Screen.
void BM_HeadlessRun2000Frames(benchmark::State& bench) {
    for (auto _ : bench) {
        run_headless_demo(1, [](std::int64_t frame, Screen&) { return frame < frames_in_a_run; });
    }
    report_frame_rate(bench);
}
BENCHMARK(BM_HeadlessRun2000Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same run by the tests' oracle: every pixel checked on its own, every height its tangent.
void BM_ReferenceRun2000Frames(benchmark::State& bench) {
    for (auto _ : bench) {
        const auto screen = open_headless_screen(demo_screen_width, demo_screen_height);
        frame_work::reference_run(*screen, 1, picture_file_name, [](std::int64_t frame, Screen&) {
            return frame < frames_in_a_run;
        });
    }
    report_frame_rate(bench);
}
BENCHMARK(BM_ReferenceRun2000Frames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
