/*
 * Checks line and pixel drawing on headless Screens, comparing the pixels and, along with them,
 * the rows the Screen has marked as changed. Straight segments and single points are compared with
 * a snapshot built from a rectangle, slanted ones with a reference drawer, and one very long
 * diagonal by a direct rule. Each case fills a new Screen with the background first, so marks and
 * ink do not carry over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/graphics/draw.h"
#include "platform/graphics/screen.h"
#include "tests/support/reference_drawing.h"
#include "tests/support/screen_snapshot.h"

namespace {

constexpr Colour background = 0x00123456;
constexpr Colour ink = 0xFFFFFFFF;

// The pixels and marks of a Screen whose rectangle first..last (inclusive) holds `ink` and
// whose other pixels hold `background`; no rectangle when first_column > last_column.
ScreenSnapshot expected_screen(int width, int height, int first_column, int last_column,
                               int first_row, int last_row) {
    // Pixels are appended row by row and marked rows from top to bottom, so pixel (column, row)
    // sits at row * width + column and the marks come out ascending.
    ScreenSnapshot expected;
    for (int row = 0; row < height; ++row) {
        // The column test belongs here as well as in the inner loop: with an inverted range such
        // as 0..-1 no row may be marked, even if the row range itself is valid.
        const bool row_inked = first_column <= last_column && row >= first_row && row <= last_row;
        for (int column = 0; column < width; ++column) {
            const bool inked = row_inked && column >= first_column && column <= last_column;
            expected.pixels.push_back(inked ? ink : background);
        }
        if (row_inked) {
            expected.marked_rows.push_back(row);
        }
    }
    return expected;
}

// Both ends are drawn, and swapping them gives the same pixels. A segment reaching past the bottom
// is cut at row 479, but one that lies wholly beyond an edge draws nothing and marks no row. Equal
// ends give a single pixel, here at column 3 because 2.5 rounds away from zero.
TEST(DrawLine, DrawsStraightSegmentsClippedToTheScreen) {
    struct Case {
        float x1, y1, x2, y2;
        int first_column, last_column, first_row, last_row;  // nothing when last_column < 0
    };
    // The distance from -huge to huge overflows a float to infinity, so clipping cannot depend on
    // a finite float length.
    const float huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {5, 0, 5, 8, 5, 5, 0, 8},          // the top bar's column
        {5, 472, 5, 480, 5, 5, 472, 479},  // the bottom bar's: row 480 moves onto 479
        {5, 8, 5, 0, 5, 5, 0, 8},
        {2.5f, 3, 2.5f, 3, 3, 3, 3, 3},
        {639, -10, 639, 3, 639, 639, 0, 3},
        {7, 100, 7, 1e9f, 7, 7, 100, 479},
        {7, -huge, 7, huge, 7, 7, 0, 479},
        {-5, 7, 700, 7, 0, 639, 7, 7},
        {640, 0, 640, 8, 0, -1, 0, 0},  // column 640 of the bars
        {-1, 0, -1, 8, 0, -1, 0, 0},
        {5, 480, 5, 500, 0, -1, 0, 0},  // both ends below
        {5, -10, 5, -1, 0, -1, 0, 0},   // both ends above
        {-20, 5, -3, 5, 0, -1, 0, 0},
        {700, 5, 640, 5, 0, -1, 0, 0},
        {std::nanf(""), 0, std::nanf(""), 8, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")");
        auto screen = open_headless_screen(640, 480);
        fill_with(*screen, background);
        draw_line(*screen, c.x1, c.y1, c.x2, c.y2, ink);
        EXPECT_EQ(describe_difference(snapshot(*screen),
                                      expected_screen(640, 480, c.first_column, c.last_column,
                                                      c.first_row, c.last_row),
                                      640),
                  "");
    }
}

// Ends are whole numbers from -30 to 70 around a 40 by 30 Screen, so lines start, end, cross or
// miss it on any side. What is compared here is the path between the ends and its clipping, not
// the rounding of the ends.
TEST(DrawLine, SlantedSegmentsMatchTheReference) {
    std::mt19937 generator(42);
    std::uniform_int_distribution<int> place(-30, 70);
    for (int trial = 0; trial < 3000; ++trial) {
        // Separate statements fix the order in which the generator is read; as arguments of one
        // call they could be evaluated in any order, and the trials would differ between
        // compilers.
        const auto x1 = static_cast<float>(place(generator));
        const auto y1 = static_cast<float>(place(generator));
        const auto x2 = static_cast<float>(place(generator));
        const auto y2 = static_cast<float>(place(generator));
        auto screen = open_headless_screen(40, 30);
        auto expected = open_headless_screen(40, 30);
        fill_with(*screen, background);
        fill_with(*expected, background);
        draw_line(*screen, x1, y1, x2, y2, ink);
        reference::draw_line(*expected, x1, y1, x2, y2, ink);
        ASSERT_EQ(describe_difference(snapshot(*screen), snapshot(*expected), 40), "")
            << "(" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
}

// Walking this line from end to end would take two billion steps. It passes through the origin
// with slope 1, so the visible part is the pixels whose row equals their column, and columns 480
// to 639 stay background.
TEST(DrawLine, FarEndsCostOnlyTheVisiblePart) {
    auto screen = open_headless_screen(640, 480);
    fill_with(*screen, background);
    draw_line(*screen, -1e9f, -1e9f, 1e9f, 1e9f, ink);
    const ScreenSnapshot result = snapshot(*screen);
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            ASSERT_EQ(result.pixels[static_cast<std::size_t>(row * 640 + column)],
                      row == column ? ink : background)
                << "row " << row << ", column " << column;
        }
    }
    // The diagonal touches each row once, so all 480 must be marked, with no duplicates and none
    // from the part off the Screen.
    EXPECT_EQ(result.marked_rows.size(), 480u);
}

// Rounding comes before the bounds test: -0.4 becomes 0 and is drawn, 638.5 becomes 639 and is
// drawn, while -0.5 becomes -1 and is off the Screen.
TEST(SetPixel, WritesOnlyPointsOnTheScreen) {
    struct Case {
        float x, y;
        int column, row;  // −1 when the point is off the Screen
    };
    const Case cases[] = {
        {0, 0, 0, 0},       {639, 479, 639, 479},       {-0.4f, 0.4f, 0, 0}, {638.5f, 2.5f, 639, 3},
        {640, 0, -1, -1},   {0, 480, -1, -1},           {-1, 0, -1, -1},     {0, -0.5f, -1, -1},
        {1e30f, 0, -1, -1}, {0, std::nanf(""), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        auto screen = open_headless_screen(640, 480);
        fill_with(*screen, background);
        set_pixel(*screen, c.x, c.y, ink);
        // A point off the Screen is expressed as the inverted column range 0..-1, which expects
        // untouched pixels and no marked row; any other point is a rectangle of one pixel.
        const ScreenSnapshot expected =
            c.column < 0 ? expected_screen(640, 480, 0, -1, 0, 0)
                         : expected_screen(640, 480, c.column, c.column, c.row, c.row);
        EXPECT_EQ(describe_difference(snapshot(*screen), expected, 640), "");
    }
}

}  // namespace
