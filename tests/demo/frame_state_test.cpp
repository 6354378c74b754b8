/*
 * Steps a FrameState frame by frame and checks the values it passes through. stepped_frame_values
 * records each frame's positions and levels from before the step, and its wave and hue from after
 * it; two tests search that record. The phase test steps a state directly, since it needs some 18
 * million steps and only the latest values.
 */
#include "demo/frame_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// What one frame draws with: the positions and levels its strips are made from (before the
// step), and the wave and hueBase after it.
struct FrameValues {
    std::int64_t frame;
    std::int32_t greeting_x;
    std::int32_t digits_x;
    std::int32_t grey_level;
    std::int32_t green_level;
    std::int32_t wave;
    std::int32_t hue_base;  // kept modulo 768 by the stepping code
};

// Frames count from 1, so frame n is found at index n - 1.
std::vector<FrameValues> stepped_frame_values(std::int64_t last_frame) {
    std::vector<FrameValues> frames;
    FrameState state;
    for (std::int64_t frame = 1; frame <= last_frame; ++frame) {
        const FrameState before = state;
        step_frame_state(state);
        EXPECT_EQ(state.hueCursor, state.hueBase);
        frames.push_back({.frame = frame,
                          .greeting_x = before.scrollX,
                          .digits_x = before.bitX + 600,
                          .grey_level = before.greyLevel,
                          .green_level = before.greenLevel,
                          .wave = state.wave,
                          .hue_base = state.hueBase});
    }
    return frames;
}

// The rows surround the changes of course. Grey gains 1 a frame and stops at 255 in frame 256;
// green starts in frame 192 and is full in frame 446. The digits move 2 a frame from 1240 to -1400
// in frame 1321, then restart at -40 and need 680 frames to reach -1400 again.
TEST(FrameState, FirstFramesAndTurningPoints) {
    const FrameValues expected[] = {
        {1, 640, 1240, 0, 0, 0, 8},
        {2, 639, 1238, 1, 0, 0, 16},
        {6, 635, 1230, 5, 0, 1, 48},
        {191, 450, 860, 190, 0, 9, 1528},
        {192, 449, 858, 191, 1, 9, 1536},
        {256, 385, 730, 255, 65, 5, 2048},
        {446, 195, 350, 255, 255, -10, 3568},
        {1321, -680, -1400, 255, 255, 6, 10568},
        {1322, -681, -40, 255, 255, 6, 10576},
        {2002, -1361, -1400, 255, 255, 9, 16016},
        {2003, -1362, -40, 255, 255, 9, 16024},
    };
    const std::vector<FrameValues> frames = stepped_frame_values(2003);
    for (const FrameValues& row : expected) {
        SCOPED_TRACE(row.frame);
        const FrameValues& got = frames[static_cast<std::size_t>(row.frame - 1)];
        EXPECT_EQ(got.greeting_x, row.greeting_x);
        EXPECT_EQ(got.digits_x, row.digits_x);
        EXPECT_EQ(got.grey_level, row.grey_level);
        EXPECT_EQ(got.green_level, row.green_level);
        EXPECT_EQ(got.wave, row.wave);
        // hueBase is kept as its wheel position.
        EXPECT_EQ(got.hue_base, row.hue_base % 768);
    }
}

TEST(FrameState, WaveSwaysBetweenTenAndMinusTen) {
    std::int64_t first_ten = 0;
    std::int64_t first_minus_ten = 0;
    for (const FrameValues& values : stepped_frame_values(700)) {
        EXPECT_GE(values.wave, -10);
        EXPECT_LE(values.wave, 10);
        // Frames start at 1, so 0 means not reached yet and only the first hit is stored.
        if (first_ten == 0 && values.wave == 10) {
            first_ten = values.frame;
        }
        if (first_minus_ten == 0 && values.wave == -10) {
            first_minus_ten = values.frame;
        }
    }
    EXPECT_EQ(first_ten, 126);
    EXPECT_EQ(first_minus_ten, 440);
}

// The sum is formed in double and rounded to float once; in float arithmetic phase would stall
// at a different value and frame.
TEST(FrameState, PhaseStopsGrowingAtTwoToTheTwentyOne) {
    FrameState state;
    std::int64_t frame = 0;
    // From 2097152 upwards floats lie 0.25 apart, so a sum less than 0.125 above it rounds back to
    // it.
    while (state.phase < 2097152.0f) {
        step_frame_state(state);
        ++frame;
    }
    EXPECT_EQ(frame, 18073720);
    EXPECT_EQ(state.phase, 2097152.0f);
    // The wave stands still with the phase, while hueBase must stay on its wheel.
    for (int more = 0; more < 1000; ++more) {
        step_frame_state(state);
        ASSERT_EQ(state.phase, 2097152.0f);
        ASSERT_EQ(state.wave, 10);
        ASSERT_GE(state.hueBase, 0);
        ASSERT_LT(state.hueBase, 768);
    }
}

}  // namespace
