/*
 * Checks that images are created with the right size and fill, and that text lands on them pixel
 * by pixel. Glyph shapes are compared with bit rows, cell placement through the bounding box of
 * the ink, and random text with a reference drawer run on a copy of the same pixels. Images are
 * built anew for each case, so ink from one cannot reach the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "platform/graphics/draw.h"
#include "platform/graphics/image.h"
#include "tests/support/reference_drawing.h"

namespace {

// Two of the fills have a nonzero top byte, so a creation that kept only 24 bits of colour would
// fail.
TEST(ImageCreate, FillsEveryPixelWithAllThirtyTwoBits) {
    for (const Colour fill : {Colour{0}, Colour{0xFFFFFFFF}, Colour{0x80302010}}) {
        const auto image = image_create(5, 3, fill);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 5);
        EXPECT_EQ(image->height, 3);
        ASSERT_EQ(image->pixels.size(), 15u);
        for (const Colour pixel : image->pixels) {
            EXPECT_EQ(pixel, fill);
        }
    }
}

// The failure result is a null pointer, not an empty image, so a caller with computed sides has to
// test it before use.
TEST(ImageCreate, RefusesSidesThatAreNotPositive) {
    EXPECT_EQ(image_create(0, 1, 0), nullptr);
    EXPECT_EQ(image_create(1, 0, 0), nullptr);
    EXPECT_EQ(image_create(-640, 64, 0), nullptr);
}

// Background and ink differ in all four bytes, the top one included, and the comparisons use the
// whole value.
constexpr Colour background = 0x00ABCDEF;
constexpr Colour ink = 0xFF000001;

// Rows as the font file's README gives them: bit 7 is the leftmost pixel.
constexpr std::array<std::uint8_t, 16> rows_of_A = {0x00, 0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe,
                                                    0xc6, 0xc6, 0xc6, 0xc6, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 16> rows_of_bang = {
    0x00, 0x00, 0x18, 0x3c, 0x3c, 0x3c, 0x18, 0x18, 0x18, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00, 0x00};

// The image is exactly two cells wide, so columns 0 to 7 belong to the first character and 8 to 15
// to the second. Unlit bits must leave the background as it was.
TEST(DrawText, PaintsTheGlyphShapesAndNoBackground) {
    auto image = image_create(16, 16, background);
    draw_text(*image, 0.0f, 0.0f, "A!", ink);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const auto& rows = column < 8 ? rows_of_A : rows_of_bang;
            // The shift binds tighter than the mask. At column 11 the shift is 7 - 3 = 4, so bit 4
            // decides; 0x18 in row 2 of the second glyph therefore lights columns 11 and 12.
            const bool lit = (rows[row] >> (7 - column % 8) & 1) != 0;
            EXPECT_EQ(image->row(row)[column], lit ? ink : background)
                << "row " << row << ", column " << column;
        }
    }
}

// The smallest box around the pixels that hold `ink`; first > last when there are none.
struct Box {
    // The defaults are the one agreed form of an empty box, which lets {} in the case table
    // compare equal to what ink_box returns for an image without ink.
    int first_column = 0, last_column = -1, first_row = 0, last_row = -1;
    bool operator==(const Box&) const = default;
};

// The box starts inside out, so the first inked pixel sets all four sides through min and max.
Box ink_box(const Image& image) {
    Box box{image.width, -1, image.height, -1};
    for (int row = 0; row < image.height; ++row) {
        for (int column = 0; column < image.width; ++column) {
            if (image.row(row)[column] == ink) {
                box = {std::min(box.first_column, column), std::max(box.last_column, column),
                       std::min(box.first_row, row), std::max(box.last_row, row)};
            }
        }
    }
    // Without this step an image without ink would give 640..-1 instead of 0..-1 and not equal
    // Box{}.
    return box.last_column < 0 ? Box{} : box;
}

// GoogleTest uses this operator to print a Box when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "columns " << box.first_column << ".." << box.last_column << ", rows "
               << box.first_row << ".." << box.last_row;
}

TEST(DrawText, PlacesAndClipsCells) {
    const std::string block = "\xDB";  // every bit of the cell set
    struct Case {
        float x, y;
        std::string text;
        Box expected;
    };
    // Converting a float this large to int is undefined in C++, so the drawing has to deal with
    // the range before it converts.
    const float huge = std::numeric_limits<float>::max();
    // Cells are 8 by 16 and positions round halves away from zero: (2.5, -2.5) becomes column 3,
    // row -3, leaving columns 3..10 and rows 0..12. With 100 characters from -799 the last cell
    // starts at -799 + 792 = -7, so just its final column shows at 0; from -800 the text ends at
    // column -1 and nothing shows.
    const Case cases[] = {
        {0.0f, 0.0f, block, {0, 7, 0, 15}},
        {2.5f, -2.5f, block, {3, 10, 0, 12}},
        {-0.4f, 47.6f, block + block, {0, 15, 48, 63}},
        {639.0f, 0.0f, block, {639, 639, 0, 15}},
        {639.0f, 0.0f, "A", {639, 639, 5, 11}},  // only the glyph's leftmost column lands
        {-7.0f, 0.0f, block, {0, 0, 0, 15}},
        {-9.0f, 0.0f, block + block, {0, 6, 0, 15}},
        {0.0f, -15.0f, block, {0, 7, 0, 0}},
        {0.0f, 63.0f, block, {0, 7, 63, 63}},
        {-799.0f, 0.0f, std::string(100, '\xDB'), {0, 0, 0, 15}},
        {640.0f, 0.0f, block, {}},
        {-8.0f, 0.0f, block, {}},
        {-800.0f, 0.0f, std::string(100, '\xDB'), {}},
        {0.0f, -16.0f, block, {}},
        {0.0f, 64.0f, block, {}},
        {1e9f, 0.0f, block, {}},
        {-1e9f, 0.0f, std::string(1000, '\xDB'), {}},
        {huge, 0.0f, block, {}},
        {-huge, 0.0f, block, {}},
        {0.0f, -huge, block, {}},
        {std::nanf(""), 0.0f, block, {}},
        {0.0f, 0.0f, "", {}},
    };
    for (const Case& c : cases) {
        auto image = image_create(640, 64, background);
        draw_text(*image, c.x, c.y, c.text, ink);
        EXPECT_EQ(ink_box(*image), c.expected)
            << "text of " << c.text.size() << " at (" << c.x << ", " << c.y << ")";
    }
}

// The fixed seed makes the trials repeat. Text is at most 96 pixels wide and images at most 40 a
// side, so positions from -120 to 80 give text that is inside, cut by an edge or wholly outside.
TEST(DrawText, MatchesTheReferenceAtRandomPlaces) {
    std::mt19937 generator(20240611);
    std::uniform_int_distribution<int> side(1, 40);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> place(-120.0f, 80.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        const int width = side(generator);
        const int height = side(generator);
        auto image = image_create(width, height, 0);
        for (Colour& pixel : image->pixels) {
            // Noise in place of a flat fill makes a stray write to a neighbouring pixel show up.
            pixel = static_cast<Colour>(generator());
        }
        auto expected = image_create(width, height, 0);
        expected->pixels = image->pixels;
        std::string text(static_cast<std::size_t>(length(generator)), ' ');
        // Character codes cover the full byte range, including zero and the values that are
        // negative in a signed char.
        for (char& character : text) {
            character = static_cast<char>(byte(generator));
        }
        // Whole and half values as well as arbitrary ones.
        const float x = trial % 3 == 0 ? std::round(place(generator) * 2) / 2 : place(generator);
        // Trials with remainder 0 put x on a multiple of one half, remainder 1 does so for y, and
        // remainder 2 leaves both arbitrary. For example, 3.3 doubles to 6.6, rounds to 7 and
        // becomes 3.5.
        const float y = trial % 3 == 1 ? std::round(place(generator) * 2) / 2 : place(generator);
        const auto colour = static_cast<Colour>(generator());

        draw_text(*image, x, y, text, colour);
        reference::draw_text(*expected, x, y, text, colour);
        ASSERT_EQ(image->pixels, expected->pixels) << "trial " << trial << ": " << width << " x "
                                                   << height << " at (" << x << ", " << y << ")";
    }
}

}  // namespace
