#include <gtest/gtest.h>

#include <random>

#include "platform/screen.h"
#include "tests/support/frame_work.h"
#include "tests/support/screen_snapshot.h"

namespace {

// Whole frames of the demo's platform work through the platform and through the straightforward
// versions, frame after frame on a noisy Screen, so that trails and blends build on each other:
// the start, the digits' reset, the sway's turning points and the greeting's plunge.
TEST(Frame, PlatformMatchesTheReferenceFrameAfterFrame) {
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
        for (const frame_work::FrameInputs& inputs :
             frame_work::demo_frames(run.first_frame, run.count)) {
            const frame_work::StampHeights heights = frame_work::stamp_heights(inputs.wave);
            frame_work::run_frame(*screen, inputs, heights, frame_work::platform_operations);
            frame_work::run_frame(*expected, inputs, heights, frame_work::reference_operations);
            ASSERT_EQ(describe_difference(snapshot(*screen), snapshot(*expected), 640), "")
                << "frame with text at " << inputs.text_x << ", wave " << inputs.wave;
        }
    }
}

}  // namespace
