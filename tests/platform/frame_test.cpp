#include <gtest/gtest.h>

#include <random>

#include "platform/graphics/screen.h"
#include "tests/support/frame_work.h"
#include "tests/support/screen_snapshot.h"

namespace {

// Whole frames of the demo's own code against the straightforward model, frame after frame on a
// noisy Screen, so that trails and blends build on each other: the start, the digits' reset, the
// sway's turning points and the greeting's plunge.
TEST(Frame, DemoMatchesTheReferenceFrameAfterFrame) {
    struct Run {
        int first_frame, count;
    };
    for (const Run run : {Run{1, 3}, Run{125, 3}, Run{439, 3}, Run{1320, 4}}) {
        auto screen = open_headless_screen(640, 480);
        auto expected = open_headless_screen(640, 480);
        std::mt19937 noise(static_cast<unsigned>(run.first_frame));
        fill_with_noise(*screen, noise);
        noise.seed(static_cast<unsigned>(run.first_frame));
        fill_with_noise(*expected, noise);
        FrameState state = frame_work::state_before_frame(run.first_frame);
        FrameState expected_state = state;
        for (int frame = run.first_frame; frame < run.first_frame + run.count; ++frame) {
            run_frame(*screen, state);
            frame_work::reference_frame(*expected, expected_state);
            ASSERT_EQ(describe_difference(snapshot(*screen), snapshot(*expected), 640), "")
                << "frame " << frame << ", wave " << state.wave;
        }
    }
}

}  // namespace
