/*
 * Checks the colour wheel first and then the bars drawn with it. The wheel tests pin colours, the
 * reduction of large positions and the distinctness of all 768 colours; the bar tests then use
 * hue_wheel as their measure on a bare Screen and compare whole rendered frames with each other.
 * hue_wheel can rewrite the position it is given, so the tests hand it a variable of their own.
 */
#include "demo/rainbow_bars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/graphics/screen.h"
#include "tests/demo/rendered_frames.h"

namespace {

// The wheel has six stretches of 128 positions, each moving one channel by 255 / 128 a position,
// rounded: position 9 gives 17.93, so red is 18 = 0x12. A channel reaches its end value only where
// the next stretch begins: 127 has red 0xFD, 128 has 0xFF.
TEST(HueWheel, TellingPositions) {
    const struct {
        std::int32_t position;
        Colour colour;
    } cases[] = {
        {0, 0x0000FF},   {64, 0x8000FF},  {127, 0xFD00FF}, {128, 0xFF00FF}, {255, 0xFF0002},
        {256, 0xFF0000}, {383, 0xFFFD00}, {384, 0xFFFF00}, {511, 0x02FF00}, {512, 0x00FF00},
        {639, 0x00FFFD}, {640, 0x00FFFF}, {767, 0x0002FF}, {9, 0x1200FF},   {648, 0x00EFFF},
    };
    for (const auto& c : cases) {
        std::int32_t position = c.position;
        EXPECT_EQ(hue_wheel(position), c.colour) << "position " << c.position;
        EXPECT_EQ(position, c.position) << "a position on the wheel is left as it is";
    }
}

// INT32_MAX is 768 * 2796202 + 511, so 511 is stored. Negative positions get the colour of
// position 0 and are not rewritten.
TEST(HueWheel, ReducesLargePositionsInPlaceAndLeavesNegativeOnes) {
    const struct {
        std::int32_t position;
        std::int32_t stored;
        Colour colour;
    } cases[] = {
        {768, 0, 0x0000FF},         {1535, 767, 0x0002FF},
        {1536, 0, 0x0000FF},        {768 * 1000 + 9, 9, 0x1200FF},
        {INT32_MAX, 511, 0x02FF00}, {-1, -1, 0x0000FF},
        {-5, -5, 0x0000FF},
    };
    for (const auto& c : cases) {
        std::int32_t position = c.position;
        EXPECT_EQ(hue_wheel(position), c.colour) << "position " << c.position;
        EXPECT_EQ(position, c.stored) << "position " << c.position;
    }
}

TEST(HueWheel, AllColoursDistinctAndNoneBlack) {
    std::set<Colour> colours;
    for (std::int32_t n = 0; n < 768; ++n) {
        std::int32_t position = n;
        const Colour colour = hue_wheel(position);
        // With no black on the wheel, a bar pixel cannot pass for the untouched black Screen in
        // the next test.
        EXPECT_NE(colour, 0u) << "position " << n;
        EXPECT_EQ(colour >> 24, 0u) << "position " << n;
        colours.insert(colour);
    }
    EXPECT_EQ(colours.size(), 768u);
}

// On a black Screen the bars are all there is: rows 0–8 and 472–479, nothing else.
TEST(RainbowBars, FillTheirRowsWithTheWheelAndNothingElse) {
    const auto screen = open_headless_screen(640, 480);
    // These are the hue values that a fresh FrameState has after its first step.
    FrameState state{.hueBase = 8, .hueCursor = 8};
    draw_rainbow_bars(*screen, state);

    ScreenAccess access(*screen);
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            const Colour pixel = access.row(row)[column];
            if (row <= 8) {
                // The top bar runs from position 9 at column 0 to 648 at column 639; the bottom
                // bar runs through the same positions backwards.
                std::int32_t position = 8 + column + 1;
                ASSERT_EQ(pixel, hue_wheel(position)) << column << "," << row;
            } else if (row >= 472) {
                std::int32_t position = 8 + 640 - column;
                ASSERT_EQ(pixel, hue_wheel(position)) << column << "," << row;
            } else {
                ASSERT_EQ(pixel, 0u) << column << "," << row;
            }
        }
    }
    // Fixed colours at the four ends, so that the test does not rest on hue_wheel alone.
    EXPECT_EQ(access.row(0)[0], 0x1200FFu);
    EXPECT_EQ(access.row(0)[639], 0x00EFFFu);
    EXPECT_EQ(access.row(479)[0], 0x00EFFFu);
    EXPECT_EQ(access.row(479)[639], 0x1200FFu);
}

Colour top_bar(const Frame& frame, int column) {
    return frame.at(column, 0);
}
Colour bottom_bar(const Frame& frame, int column) {
    return frame.at(column, 479);
}

TEST(RainbowBars, MirroredAndMovingInRenderedFrames) {
    // Hue advances by 8 a frame, so frames 5 and 101 lie 96 * 8 = 768 positions apart, one full
    // turn, and must show equal bars.
    const auto frames = render_frames(7, {5, 6, 101});
    for (const auto& [number, frame] : frames) {
        SCOPED_TRACE(number);
        for (int column = 0; column < 640; ++column) {
            for (int row = 0; row <= 8; ++row) {
                ASSERT_EQ(frame.at(column, row), top_bar(frame, column)) << column << "," << row;
            }
            for (int row = 472; row <= 479; ++row) {
                ASSERT_EQ(frame.at(column, row), bottom_bar(frame, column)) << column << "," << row;
            }
            ASSERT_EQ(bottom_bar(frame, column), top_bar(frame, 639 - column)) << column;
        }
    }
    const Frame& f = frames.at(5);
    const Frame& next = frames.at(6);
    // One frame moves the top bar 8 columns left and the bottom bar 8 right. The 8 columns that
    // enter at the edge have no counterpart in the earlier frame, hence 632.
    for (int column = 0; column < 632; ++column) {
        ASSERT_EQ(top_bar(next, column), top_bar(f, column + 8)) << column;
        ASSERT_EQ(bottom_bar(next, column + 8), bottom_bar(f, column)) << column;
    }
    for (int column = 0; column < 640; ++column) {
        ASSERT_EQ(top_bar(frames.at(101), column), top_bar(f, column)) << column;
    }
}

}  // namespace
