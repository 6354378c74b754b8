/*
 * Checks the arithmetic that turns float and double coordinates into ints and cuts rectangles to a
 * target. Each test walks a table of inputs and exact results with non-fatal checks, so one bad
 * entry does not hide the others. Both rounding functions share one far-away result for values no
 * int can hold, and the clipping cases include offsets of that same size.
 */
#include "platform/graphics/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Either sign of this value still leaves room in an int to add or subtract a screen-sized number
// without overflow.
constexpr int far_outside = 1 << 30;

// 0.49999997f is the largest float below one half. Adding 0.5f to it rounds up to 1.0f, so a round
// made by adding a half and truncating would return 1 here instead of 0.
TEST(RoundCoordinate, RoundsHalvesAwayFromZero) {
    struct Case {
        float value;
        int expected;
    };
    const Case cases[] = {
        {2.5f, 3},
        {-2.5f, -3},
        {-0.4f, 0},
        {133.4997f, 133},
        {0.5f, 1},
        {-0.5f, -1},
        {1.5f, 2},
        {0.0f, 0},
        {-0.0f, 0},
        {639.0f, 639},
        {-14.5f, -15},
        {0.49999997f, 0},
        {-0.49999997f, 0},
        {310000.5f, 310001},
        {1e20f, far_outside},
        {-1e20f, -far_outside},
        {std::numeric_limits<float>::infinity(), far_outside},
        {-std::numeric_limits<float>::infinity(), -far_outside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_coordinate(c.value), c.expected) << "value " << c.value;
    }
}

TEST(RoundCoordinate, NotANumberLandsFarOutside) {
    // The sign of the result is left open; only its distance from zero is fixed.
    EXPECT_EQ(std::abs(round_coordinate(std::nanf(""))), far_outside);
}

// Ties go to the even neighbour, so 127.5 and 128.5 both give 128, while round_coordinate takes
// 2.5 to 3.
TEST(RoundHalfEven, RoundsHalvesToEven) {
    struct Case {
        double value;
        int expected;
    };
    const Case cases[] = {
        {127.5, 128},
        {128.5, 128},
        {2.5, 2},
        {-2.5, -2},
        {0.5, 0},
        {-0.5, 0},
        {1.5, 2},
        {-1.5, -2},
        {2.4999999999, 2},
        {9.6, 10},
        {-9.6, -10},
        {0.0, 0},
        {1e300, far_outside},
        {-1e300, -far_outside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_half_even(c.value), c.expected) << "value " << c.value;
    }
}

// A part cut off at the left or top moves into the source offset: column -2 with width 3 leaves
// width 1 at column 0, read from source column 2. The INT_MAX entry overflows if column and width
// are added as ints. In the last entry the right edge is 2^30 - 1, so all 640 columns stay
// visible.
TEST(ClipRect, KeepsThePartInsideTheTarget) {
    struct Case {
        int column, row, width, height;
        ClippedRect expected;  // all zero when nothing is visible
    };
    const Case cases[] = {
        {10, 20, 3, 17, {10, 20, 3, 17, 0, 0}},
        {-2, 0, 3, 17, {0, 0, 1, 17, 2, 0}},
        {0, -14, 3, 17, {0, 0, 3, 3, 0, 14}},
        {638, 0, 3, 17, {638, 0, 2, 17, 0, 0}},
        {0, 470, 3, 17, {0, 470, 3, 10, 0, 0}},
        {-5, -5, 700, 500, {0, 0, 640, 480, 5, 5}},
        {640, 0, 3, 17, {}},
        {0, 480, 3, 17, {}},
        {-3, 0, 3, 17, {}},
        {0, -17, 3, 17, {}},
        {5, 5, 0, 17, {}},
        {5, 5, 3, -1, {}},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
        {-(1 << 30), 7, INT_MAX, 1, {0, 7, 640, 1, 1 << 30, 0}},
    };
    for (const Case& c : cases) {
        const ClippedRect clipped = clip_rect(c.column, c.row, c.width, c.height, 640, 480);
        SCOPED_TRACE(testing::Message() << "rect " << c.column << ", " << c.row << ", " << c.width
                                        << " x " << c.height);
        // For an invisible rectangle only emptiness is required; the other fields may hold
        // anything.
        if (c.expected.empty()) {
            EXPECT_TRUE(clipped.empty());
            continue;
        }
        EXPECT_EQ(clipped.column, c.expected.column);
        EXPECT_EQ(clipped.row, c.expected.row);
        EXPECT_EQ(clipped.width, c.expected.width);
        EXPECT_EQ(clipped.height, c.expected.height);
        EXPECT_EQ(clipped.source_column, c.expected.source_column);
        EXPECT_EQ(clipped.source_row, c.expected.source_row);
    }
}

}  // namespace
