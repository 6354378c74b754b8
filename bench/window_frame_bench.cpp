// What a frame costs the demo's own thread in a window against headless: run_frame paced 60
// times a second in both, so that its caches start each frame alike, timed by the thread's own
// CPU clock, which a wait for the screen lock counts only while it spins. In the window a
// presentation thread copies the marked rows out and shows them every pass: SDL's dummy driver,
// or the X server in DISPLAY for the x11 case.
//
//   build/ci/bench/window_frame_bench --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true   (one line)

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "demo/frame_state.h"
#include "demo/run_demo.h"
#include "platform/window/window.h"

namespace {

constexpr auto frame_period = std::chrono::microseconds(16'667);

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// run_frame's CPU time on this thread, one frame an iteration; `pace` sleeps where the Screen's
// retrace wait does not.
void time_frames(benchmark::State& bench, Screen& screen, bool pace) {
    FrameState state;
    for (auto _ : bench) {
        const double before = thread_cpu_seconds();
        benchmark::DoNotOptimize(run_frame(screen, state));
        bench.SetIterationTime(thread_cpu_seconds() - before);
        if (pace) {
            std::this_thread::sleep_for(frame_period);
        }
    }
}

void BM_FrameHeadless(benchmark::State& bench) {
    const auto screen = open_headless_screen(demo_screen_width, demo_screen_height);
    time_frames(bench, *screen, true);
}
BENCHMARK(BM_FrameHeadless)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_FrameInWindow(benchmark::State& bench, const char* video_driver) {
    if (std::string_view(video_driver) == "x11" && std::getenv("DISPLAY") == nullptr) {
        bench.SkipWithError("no X server in DISPLAY");
        return;
    }
    OpenedScreen opened = open_screen_with_video_driver(demo_screen_width, demo_screen_height, 32,
                                                        video_driver, WindowOptions{.scale = 1});
    if (!opened) {
        bench.SkipWithError("no window");
        return;
    }
    // Under the dummy driver the retrace wait sleeps the refresh period itself.
    time_frames(bench, **opened, false);
}
BENCHMARK_CAPTURE(BM_FrameInWindow, dummy, "dummy")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(240);
BENCHMARK_CAPTURE(BM_FrameInWindow, x11, "x11")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(240);

}  // namespace

BENCHMARK_MAIN();
