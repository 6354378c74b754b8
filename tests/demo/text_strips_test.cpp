/*
 * Checks the two text strips and the columns stamped from them: by the set of colours a strip
 * holds, by the numbers the height functions return, and by pixels read back from a headless
 * Screen. Strips come from make_text_strips with the real texts, or from image_create in one flat
 * colour, so that a stamped pixel gives away its height and blending. The last test runs the whole
 * demo through render_frames.
 */
#include "demo/text_strips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "platform/graphics/font_glyphs.h"
#include "platform/graphics/image.h"
#include "platform/graphics/screen.h"
#include "tests/demo/rendered_frames.h"

namespace {

// Both end rows are included. Comparing the whole set checks two things at once: the text's colour
// is there, and no other shade is.
std::set<Colour> colours_of(const Image& strip, int first_row, int last_row) {
    std::set<Colour> colours;
    for (int row = first_row; row <= last_row; ++row) {
        colours.insert(strip.row(row), strip.row(row) + strip.width);
    }
    return colours;
}

// A text's width in its strip, from the text itself: drawn at minus that, it lies wholly left
// of the strip.
std::int32_t width_of(std::string_view text) {
    return glyph_width * static_cast<std::int32_t>(text.size());
}

TEST(TextStrips, TextColoursAndPlaces) {
    const std::int32_t greeting_gone = -width_of(scroll_text);
    // The digits are drawn digits_offset to the right of bitX, so the offset has to come off as
    // well.
    const std::int32_t digits_gone = -width_of(digit_text) - digits_offset;
    // A level becomes a channel byte: grey 64 is 0x40 three times, 0x404040, and green 200 is 0xC8
    // in the middle channel, 0x00C800.
    const struct {
        const char* what;
        FrameState state;
        std::set<Colour> greeting_colours;  // in rows 0–15; rows 16–63 stay black
        std::set<Colour> bit_colours;
    } cases[] = {
        {"both texts right of their strips", {}, {0}, {0}},
        {"level 0 draws black",
         {.scrollX = 0, .bitX = -600, .greyLevel = 0, .greenLevel = 0},
         {0},
         {0}},
        {"full levels",
         {.scrollX = 0, .bitX = -600, .greyLevel = 255, .greenLevel = 255},
         {0, 0xFFFFFF},
         {0, 0x00FF00}},
        {"texts wholly left of their strips",
         {.scrollX = greeting_gone, .bitX = digits_gone, .greyLevel = 255, .greenLevel = 255},
         {0},
         {0}},
        {"grey and green levels",
         {.scrollX = 100, .bitX = 0, .greyLevel = 64, .greenLevel = 200},
         {0, 0x404040},
         {0, 0x00C800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextStrips strips = make_text_strips(c.state);
        ASSERT_TRUE(strips.greeting && strips.bits);
        for (const Image* strip : {strips.greeting.get(), strips.bits.get()}) {
            EXPECT_EQ(strip->width, 640);
            EXPECT_EQ(strip->height, 64);
            EXPECT_EQ(colours_of(*strip, 16, 63), std::set<Colour>{0});
        }
        EXPECT_EQ(colours_of(*strips.greeting, 0, 15), c.greeting_colours);
        EXPECT_EQ(colours_of(*strips.bits, 0, 15), c.bit_colours);
        free_text_strips(strips);
        EXPECT_FALSE(strips.greeting || strips.bits);
    }
}

TEST(TextStrips, DigitStringIs327BinaryDigits) {
    EXPECT_EQ(digit_text.size(), 327u);
    EXPECT_EQ(digit_text.find_first_not_of("01"), std::string_view::npos);
}

// With a first argument of 0 the curve adds nothing, so the heights are whole numbers and compare
// exactly.
TEST(TangentColumns, StampHeightsBeforeRounding) {
    for (int wave = -10; wave <= 10; ++wave) {
        EXPECT_EQ(main_band_y(wave), 2 * wave + 240);
        for (int ghost_row = 1; ghost_row <= 22; ++ghost_row) {
            EXPECT_EQ(ghost_row_y(0, ghost_row, wave), 16 * ghost_row + 3 * wave);
        }
    }
    // By 640 the curve has added 9 to row 1 (16 to 25), 6 to row 11 (176 to 182) and 3 to row 22
    // (352 to 355).
    EXPECT_EQ(std::lround(ghost_row_y(640, 1, 0)), 25);
    EXPECT_EQ(std::lround(ghost_row_y(640, 11, 0)), 182);
    EXPECT_EQ(std::lround(ghost_row_y(640, 22, 0)), 355);
    EXPECT_EQ(ghost_row_y(0, 1, -10), -14.0);
    // Just under the half, so it rounds to 133, the top row the curve table below expects for pass
    // 600.
    EXPECT_NEAR(greeting_y(600), 133.4997, 5e-5);
}

constexpr Colour background = 0x00111111;

std::unique_ptr<Screen> screen_filled_with(Colour colour) {
    auto screen = open_headless_screen(640, 480);
    ScreenAccess access(*screen);
    for (int row = 0; row < 480; ++row) {
        std::fill_n(access.row(row), 640, colour);
    }
    return screen;
}

// Odd column r + 1 is stamped by pass r alone, so its rows show that pass's height.
TEST(TangentColumns, GreetingLiesOnItsFixedCurveAndStopsAtColumn634) {
    const Colour fill = 0x00ABCDEF;
    const auto screen = screen_filled_with(background);
    TextStrips strips;
    strips.greeting = image_create(640, 64, fill);  // no bit strip: its stamps are skipped
    FrameState state;
    state.wave = 7;  // the greeting's curve does not depend on it
    draw_tangent_columns(*screen, strips, state);

    // A band is 17 rows high: pass 600 stamps column 601 from row 133 to row 149.
    const struct {
        int pass;
        int top_row;
    } curve[] = {{0, 100}, {400, 105}, {600, 133}, {620, 175}, {630, 297}, {632, 391}};
    ScreenAccess access(*screen);
    for (const auto& point : curve) {
        const int column = point.pass + 1;
        for (int row = 0; row < 480; ++row) {
            const bool in_band = row >= point.top_row && row <= point.top_row + 16;
            ASSERT_EQ(access.row(row)[column], in_band ? fill : background)
                << "column " << column << " row " << row;
        }
    }
    for (int column = 635; column < 640; ++column) {
        for (int row = 0; row < 480; ++row) {
            ASSERT_EQ(access.row(row)[column], background) << "column " << column << " row " << row;
        }
    }
}

// A bit strip of full green on black, wave 0: ghost row j covers rows 16j..16j + 16 at alpha 10
// (neighbours share a row), the main band rows 240..256 at alpha 75 over them.
TEST(TangentColumns, GhostRowsAndMainBandBlendAtTheirHeights) {
    const auto screen = open_headless_screen(640, 480);
    TextStrips strips;
    strips.bits = image_create(640, 64, 0x0000FF00);
    draw_tangent_columns(*screen, strips, FrameState{});

    // Each stamp blends over what is already there. Row 32 belongs to ghost rows 1 and 2: 10, then
    // 10 + 245 * 10 / 255, about 20. Row 240 holds 20 from two ghost rows, and the main band makes
    // it 20 + 235 * 75 / 255, about 89; row 250 lies in one ghost row, so it gets 10 + 245 * 75 /
    // 255, about 82.
    const struct {
        int row;
        int green;
    } column_one[] = {{0, 0},    {15, 0},   {16, 10},  {31, 10},  {32, 20},  {239, 10},
                      {240, 89}, {250, 82}, {256, 89}, {257, 10}, {368, 10}, {369, 0}};
    ScreenAccess access(*screen);
    for (const auto& expected : column_one) {
        EXPECT_EQ(access.row(expected.row)[1], make_colour(0, expected.green, 0))
            << "row " << expected.row;
    }
}

// Black has three equal channels too, so it has to be ruled out.
bool is_lit_grey(Colour colour) {
    return colour != 0 && red_of(colour) == green_of(colour) && green_of(colour) == blue_of(colour);
}

TEST(TangentColumns, GreetingShowsOnlyOnceItEntersItsStrip) {
    // The run ends after frame 120, the greatest number asked for; at() throws for a frame that
    // was not kept.
    const auto frames = render_frames(3, {1, 120});
    const auto grey_pixels = [](const Frame& frame) {
        return std::count_if(frame.pixels.begin(), frame.pixels.end(), is_lit_grey);
    };
    EXPECT_EQ(grey_pixels(frames.at(1)), 0);
    EXPECT_GT(grey_pixels(frames.at(120)), 0);
}

}  // namespace
