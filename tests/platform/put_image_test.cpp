/*
 * Checks pixel blending and put_image against worked values and a reference drawing. The fixed
 * blend cases go both through put_image on a tiny headless Screen and straight into the portable
 * kernel; the kernel tests then leave the Screen out and run the kernels on plain vectors. The
 * PutImage tests draw on a Screen and compare snapshots of it. Kernels blend in place, so those
 * tests pass a fresh copy and keep the original to work out what to expect.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "platform/graphics/blend.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/image.h"
#include "platform/graphics/screen.h"
#include "tests/support/reference_drawing.h"
#include "tests/support/screen_snapshot.h"

namespace {

Colour pixel_at(Screen& screen, int column, int row) {
    ScreenAccess access(screen);
    return access.row(row)[column];
}

// One pixel through put_image: what the Screen's pixel becomes under a source pixel.
Colour put_one(Colour destination, Colour source, int alpha) {
    auto screen = open_headless_screen(4, 4);
    fill_with(*screen, destination);
    const auto image = image_create(1, 1, source);
    // Corners are inclusive, so 0, 0, 0, 0 is a single source pixel. Were column and row swapped,
    // the stamp would land at (2, 1) and the pixel read back would still be the destination.
    put_image(*screen, 1.0f, 2.0f, *image, 0, 0, 0, 0, PutMode::blend, alpha);
    return pixel_at(*screen, 1, 2);
}

// Both colours are passed by value, so the kernel blends into a local copy, as a 1 × 1 block with
// strides of 1.
Colour blend_portably(Colour destination, Colour source, int alpha) {
    blend_block_portable({&destination, 1, &source, 1, 1, 1}, alpha);
    return destination;
}

// The expected values fit d + floor((s - d) * (alpha + 1) / 256) in each channel. At alpha 10, 0
// under 255 gives 2805 / 256, floored to 10, while 255 under 0 gives -2805 / 256, floored to -11,
// hence 244. Alpha 0 still moves a channel down: 128 under 0 is -128 / 256, which floors to -1 and
// leaves 127. At alpha 255 the factor is exactly 1 and the source's channels come through whole.
TEST(Blend, MovesEachChannelByTheFlooredFraction) {
    struct Case {
        Colour destination, source;
        int alpha;
        Colour expected;
    };
    const Case cases[] = {
        // 0 under 255 → 10, 255 under 0 → 244, 200 under 210 stays, 210 under 200 → 209.
        {make_colour(0, 255, 200), make_colour(255, 0, 210), 10, make_colour(10, 244, 200)},
        {make_colour(210, 0, 255), make_colour(200, 255, 0), 10, make_colour(209, 10, 244)},
        {make_colour(0, 255, 0), make_colour(255, 0, 255), 75, make_colour(75, 179, 75)},
        {0xFF102030, 0x80405060, 10, 0x00122232},  // the top byte becomes 0
        {0x00123456, 0xFFABCDEF, 255, 0x00ABCDEF},
        {0x00808080, 0x00000000, 0, 0x007F7F7F},
        {0x00808080, 0x00FFFFFF, 0, 0x00808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.destination << " under " << c.source
                                        << std::dec << " at alpha " << c.alpha);
        EXPECT_EQ(put_one(c.destination, c.source, c.alpha), c.expected);
        EXPECT_EQ(blend_portably(c.destination, c.source, c.alpha), c.expected);
    }
}

// 300 acts as 255 and gives the source's channels outright. -7 acts as 0, which is not the same as
// drawing nothing: black over 0x80 leaves 0x7F, so the result tells a clamped alpha from a skipped
// call.
TEST(Blend, AlphaOutsideItsRangeCountsAsTheNearestEnd) {
    EXPECT_EQ(put_one(0x00808080, 0x00102030, 300), 0x00102030u);
    EXPECT_EQ(put_one(0x00808080, 0x00000000, -7), 0x007F7F7Fu);
}

// Flooring makes repeated blends stop short when rising but not when falling. At alpha 10 a rise
// needs (255 - d) * 11 to reach 256; at 232 the product is 253 and the level stays. At alpha 75
// the factor is 76, and 252 is the end because 3 * 76 is 228. A fall floors to at least one step
// down, so it gets to 0.
TEST(Blend, RepeatedStampsStopAtTheFixedPoints) {
    struct Case {
        int start, source, alpha, stamps, end;
    };
    const Case cases[] = {
        {0, 255, 10, 67, 232},
        {255, 0, 10, 69, 0},
        {0, 255, 75, 14, 252},
        {255, 0, 75, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.start << " under " << c.source << " at alpha " << c.alpha);
        auto screen = open_headless_screen(8, 20);
        fill_with(*screen, make_colour(c.start, c.start, c.start));
        const auto strip = image_create(3, 17, make_colour(c.source, c.source, c.source));
        for (int stamp = 1; stamp <= c.stamps + 20; ++stamp) {
            put_image(*screen, 2.0f, 1.0f, *strip, 0, 0, 2, 16, PutMode::blend, c.alpha);
            const int level = blue_of(pixel_at(*screen, 3, 9));
            if (stamp == c.stamps - 1) {
                // One stamp earlier the level must still differ, which pins the count exactly
                // instead of as an upper bound.
                EXPECT_NE(level, c.end);
            } else if (stamp >= c.stamps) {
                ASSERT_EQ(level, c.end) << "after " << stamp << " stamps";
            }
        }
        EXPECT_EQ(pixel_at(*screen, 4, 17), make_colour(c.end, c.end, c.end));
    }
}

using Kernel = void (*)(const PixelBlock&, int);

struct NamedKernel {
    const char* name;
    Kernel kernel;
    bool three_of_four;  // only for blocks three wide with a fourth pixel after each row
};

std::vector<NamedKernel> blend_kernels() {
    std::vector<NamedKernel> kernels = {{"portable", &blend_block_portable, false},
                                        {"dispatched three of four", &blend_three_of_four, true}};
#if defined(__SSE2__)
    kernels.push_back({"sse2", &blend_block_sse2, false});
    kernels.push_back({"sse2 three of four", &blend_three_of_four_sse2, true});
#endif
#if defined(KURVOLINO_AVX2_KERNELS)
    // Compiled in does not mean runnable: an AVX2 instruction on a processor without it would end
    // the whole test program.
    if (__builtin_cpu_supports("avx2") != 0) {
        kernels.push_back({"avx2 three of four", &blend_three_of_four_avx2, true});
    }
#endif
    return kernels;
}

// Every kernel on all 65,536 pairs of destination and source channel values, at every alpha:
// 256 a row for the general kernels, 3 a row with a fourth pixel between the rows for the
// others, which must leave that pixel exactly as it was. The top bytes are arbitrary.
TEST(Blend, KernelsAgreeWithTheReferenceOnEveryChannelPair) {
    for (const NamedKernel& named : blend_kernels()) {
        const int width = named.three_of_four ? 3 : 256;
        const int stride = named.three_of_four ? 4 : 256;
        // Rounded up so that all pairs fit. Width 3 needs 21,846 rows, which hold 65,538 pixels;
        // the mask on pair makes the last two repeat pairs 0 and 1.
        const int height = (65536 + width - 1) / width;
        std::vector<Colour> destination(static_cast<std::size_t>(stride) * height);
        std::vector<Colour> source(destination.size());
        std::vector<bool> in_block(destination.size());
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < stride; ++column) {
                const std::size_t at = static_cast<std::size_t>(row) * stride + column;
                const int pair = (row * width + column) & 0xFFFF;
                const int d = pair >> 8;
                const int s = pair & 0xFF;
                // The first channel meets the pair (d, s), the second (s, d) and the third (255 -
                // d, 255 - s), so each runs through all 65,536 pairs and a mix-up between channels
                // shows.
                destination[at] = make_colour(d, s, 255 - d) | static_cast<Colour>(pair) << 24;
                source[at] = make_colour(s, d, 255 - s) | static_cast<Colour>(pair * 7) << 24;
                in_block[at] = column < width;
            }
        }
        for (int alpha = 0; alpha <= 255; ++alpha) {
            std::vector<Colour> blended = destination;
            named.kernel({blended.data(), stride, source.data(), stride, width, height}, alpha);
            for (std::size_t at = 0; at < blended.size(); ++at) {
                const Colour expected =
                    in_block[at] ? reference::blend_pixel(destination[at], source[at], alpha)
                                 : destination[at];
                ASSERT_EQ(blended[at], expected)
                    << named.name << " kernel, alpha " << alpha << ", pixel " << at;
            }
        }
    }
}

// Narrow blocks exercise the partial loads and stores of one to three pixels, the rows taken
// two at a time and the odd row left over, and the strides: no row is read or written beyond
// its width, but for the fourth pixel that the three-of-four kernels write back unchanged.
TEST(Blend, KernelsAgreeWithTheReferenceOnNarrowBlocks) {
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> width_of(1, 9);
    std::uniform_int_distribution<int> height_of(1, 18);
    const std::vector<NamedKernel> kernels = blend_kernels();
    for (int trial = 0; trial < 3000; ++trial) {
        // Every fourth trial is three wide, so the three-of-four kernels get at least 750 blocks
        // whatever widths are drawn.
        const int width = trial % 4 == 0 ? 3 : width_of(generator);
        const int height = height_of(generator);
        // Three spare pixels of random colour follow each row; comparing whole vectors below
        // reveals a write to them.
        const int stride = width + 3;
        const int alpha = trial % 256;
        std::vector<Colour> source(static_cast<std::size_t>(stride * height));
        std::vector<Colour> destination(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            source[i] = static_cast<Colour>(generator());
            destination[i] = static_cast<Colour>(generator());
        }
        std::vector<Colour> expected = destination;
        for (int k = 0; k < height; ++k) {
            for (int i = 0; i < width; ++i) {
                Colour& pixel = expected[static_cast<std::size_t>(k * stride + i)];
                pixel = reference::blend_pixel(
                    pixel, source[static_cast<std::size_t>(k * stride + i)], alpha);
            }
        }
        for (const NamedKernel& named : kernels) {
            if (named.three_of_four && width != 3) {
                continue;
            }
            std::vector<Colour> blended = destination;
            named.kernel({blended.data(), stride, source.data(), stride, width, height}, alpha);
            ASSERT_EQ(blended, expected) << named.name << " kernel, trial " << trial;
        }
    }
}

// A strip whose every pixel tells where it came from, top byte included.
std::unique_ptr<Image> numbered_strip() {
    auto strip = image_create(640, 64, 0);
    for (int row = 0; row < 64; ++row) {
        // Columns stay below 4096, so row << 12 and column share no bits: row 14, column 2 is
        // 0xA500E002.
        for (int column = 0; column < 640; ++column) {
            strip->row(row)[column] = 0xA5000000 | static_cast<Colour>(row << 12 | column);
        }
    }
    return strip;
}

TEST(PutImage, ClampsTheSourceAndClipsToTheScreen) {
    constexpr Colour background = 0x00123456;
    struct Case {
        // Halves round away from zero: 2.5 lands on row 3 and -13.5 on row -14, where source rows
        // 0 to 13 are cut off and 14 to 16 show.
        float x, y;
        // Corners are inclusive, so 100 to 102 is three columns and 0 to 16 is 17 rows.
        int x1, y1, x2, y2;
        // Where the visible part lands and which source pixel it starts with; width 0 when
        // nothing changes.
        int column, row, source_column, source_row, width, height;
    };
    // Far beyond the range of int, where a plain conversion from float is undefined in C++; such a
    // position must count as off the Screen.
    const float huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {100, 50, 100, 0, 102, 16, 100, 50, 100, 0, 3, 17},
        {638, 50, 638, 0, 640, 16, 638, 50, 638, 0, 2, 17},  // pass r = 638: two columns
        {0, 50, 640, 0, 642, 16, 0, 50, 639, 0, 1, 17},      // r = 640 clamps to column 639
        {640, 50, 640, 0, 642, 16, 0, 0, 0, 0, 0, 0},        // and pass r = 640 shows nothing
        {0, -14, 0, 0, 2, 16, 0, 0, 0, 14, 3, 3},            // a ghost stamp at y = −14
        {0, -13.5f, 0, 0, 2, 16, 0, 0, 0, 14, 3, 3},
        {5, 470, 0, 0, 2, 16, 5, 470, 0, 0, 3, 10},
        {-1, 2.5f, 0, 0, 2, 16, 0, 3, 1, 0, 2, 17},
        {0, 0, -5, -5, 1000, 1000, 0, 0, 0, 0, 640, 64},
        {7, 7, 3, 0, 1, 16, 0, 0, 0, 0, 0, 0},  // x2 < x1 is empty
        {0, 480, 0, 0, 2, 16, 0, 0, 0, 0, 0, 0},
        {0, -17, 0, 0, 2, 16, 0, 0, 0, 0, 0, 0},
        {0, 310000, 0, 0, 2, 16, 0, 0, 0, 0, 0, 0},
        {-1e9f, 100, 0, 0, 2, 16, 0, 0, 0, 0, 0, 0},
        {huge, -huge, 0, 0, 2, 16, 0, 0, 0, 0, 0, 0},
    };
    const auto strip = numbered_strip();
    for (const PutMode mode : {PutMode::copy, PutMode::blend}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (mode == PutMode::copy ? "copy" : "blend") << " of ("
                                            << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2
                                            << ") at (" << c.x << ", " << c.y << ")");
            auto screen = open_headless_screen(640, 480);
            fill_with(*screen, background);
            put_image(*screen, c.x, c.y, *strip, c.x1, c.y1, c.x2, c.y2, mode, 255);
            const ScreenSnapshot result = snapshot(*screen);
            std::vector<int> expected_marks;
            for (int row = 0; row < 480; ++row) {
                const int k = row - c.row;
                if (k >= 0 && k < c.height) {
                    expected_marks.push_back(row);
                }
                for (int column = 0; column < 640; ++column) {
                    const int i = column - c.column;
                    Colour expected = background;
                    if (i >= 0 && i < c.width && k >= 0 && k < c.height) {
                        expected = strip->row(c.source_row + k)[c.source_column + i];
                        // Blending at alpha 255 takes the source's channels, but not its top byte.
                        if (mode == PutMode::blend) {
                            expected &= 0x00FFFFFF;
                        }
                    }
                    ASSERT_EQ(result.pixels[static_cast<std::size_t>(row * 640 + column)], expected)
                        << "row " << row << ", column " << column;
                }
            }
            // Exact equality, in ascending order: a row marked without need fails just as a missed
            // one does.
            EXPECT_EQ(result.marked_rows, expected_marks);
        }
    }
}

// Sources and Screens small enough that every call meets some edge; rectangles with corners
// beyond the source; positions whole, half and arbitrary; every alpha.
TEST(PutImage, MatchesTheReferenceAtRandomPlaces) {
    std::mt19937 generator(1991);
    std::uniform_int_distribution<int> side(1, 24);
    std::uniform_int_distribution<int> corner(-4, 28);
    std::uniform_real_distribution<float> place(-30.0f, 60.0f);
    for (int trial = 0; trial < 6000; ++trial) {
        const int width = side(generator);
        const int height = side(generator);
        auto source = image_create(width, height, 0);
        for (Colour& pixel : source->pixels) {
            pixel = static_cast<Colour>(generator());
        }
        auto screen = open_headless_screen(37, 23);
        auto expected_screen = open_headless_screen(37, 23);
        std::mt19937 noise(static_cast<unsigned>(trial));
        fill_with_noise(*screen, noise);
        // Seeded again so that both Screens start with the same noise and a difference can come
        // from the drawing alone.
        noise.seed(static_cast<unsigned>(trial));
        fill_with_noise(*expected_screen, noise);

        // Drawn into variables one by one because the order in which function arguments are
        // evaluated is unspecified, which would make the trials depend on the compiler.
        const int x1 = corner(generator), y1 = corner(generator);
        const int x2 = corner(generator), y2 = corner(generator);
        // Rounding the doubled value gives a whole or a half: 7.3 becomes 14.6, then 15, then 7.5.
        // Of three trials in a row, one does this to x, one to y and one to neither.
        const float x = trial % 3 == 0 ? std::round(place(generator) * 2) / 2 : place(generator);
        const float y = trial % 3 == 1 ? std::round(place(generator) * 2) / 2 : place(generator);
        const PutMode mode = trial % 4 == 0 ? PutMode::copy : PutMode::blend;
        const int alpha = trial % 256;

        put_image(*screen, x, y, *source, x1, y1, x2, y2, mode, alpha);
        reference::put_image(*expected_screen, x, y, *source, x1, y1, x2, y2, mode, alpha);
        ASSERT_EQ(describe_difference(snapshot(*screen), snapshot(*expected_screen), 37), "")
            << "trial " << trial << ": (" << x1 << ", " << y1 << ")-(" << x2 << ", " << y2
            << ") of " << width << " x " << height << " at (" << x << ", " << y << ")";
    }
}

}  // namespace
