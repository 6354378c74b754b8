/*
 * Checks the backdrop's noise: where it lies, that the seed decides it, and how many random values
 * it uses up. Two tests look at frame 0 of a whole headless run, while the last calls
 * draw_noise_field itself and then asks the shared random source for its next value.
 */
#include "demo/backdrop.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/graphics/random.h"
#include "platform/graphics/screen.h"
#include "tests/demo/rendered_frames.h"

namespace {

TEST(Backdrop, NoiseIsGreenBetweenRows9And462AndNowhereElse) {
    const Frame backdrop = render_frames(11, {0}).at(0);
    std::set<int> greens;
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            const Colour pixel = backdrop.at(column, row);
            if (row < 9 || row > 462) {
                ASSERT_EQ(pixel, 0u) << column << "," << row;
            } else {
                // The mask leaves out bits 8 to 15, the green byte.
                ASSERT_EQ(pixel & 0xFFFF00FFu, 0u) << column << "," << row;
                greens.insert(green_of(pixel));
            }
        }
    }
    EXPECT_EQ(greens.size(), 256u) << "every green level appears in 290,560 pixels";
}

TEST(Backdrop, SameSeedSameNoiseOtherSeedOtherNoise) {
    const Frame first = render_frames(42, {0}).at(0);
    EXPECT_EQ(render_frames(42, {0}).at(0).pixels, first.pixels);
    EXPECT_NE(render_frames(43, {0}).at(0).pixels, first.pixels);
}

// Column 640 lies off the Screen, yet its 454 values are drawn from the source too.
TEST(Backdrop, NoiseDrawsOneValueForEveryPixelOfColumns0To640) {
    seed_random_with(5);
    std::vector<double> values;
    // The <= draws one value more than the 641 * 454 = 291,014 of the noise, so the last one is
    // what must follow the drawing.
    for (int i = 0; i <= 641 * 454; ++i) {
        values.push_back(next_random());
    }

    seed_random_with(5);
    const auto screen = open_headless_screen(640, 480);
    draw_noise_field(*screen);
    EXPECT_EQ(next_random(), values.back());
}

}  // namespace
