#include "demo/text_strips.h"

#include <array>
#include <cmath>
#include <vector>

#include "platform/graphics/graphics.h"

const std::string_view scroll_text =
    "KRAKATONIX!!!! Quirin Maulbeck praesentiert ihnen hier den phaenomenalen, bombastischen "
    "Kurvolino - sieht doch nett aus, oder? Und da alles auf Softwarerendering basiert, fordert "
    "es auch die CPU... <end>";

const std::string_view digit_text =
    "000100110101001010101010101010100101001010101001010101010100001010110100000011110010100101"
    "101001010101100100001010010111100101011100001010101010100110010101010100101010100100101110"
    "100000011110010010101010010001010001001100100101000101100001101000110101001010101100011001"
    "010010001010100010010101001001101010001110011000101101011";

namespace {

// Strip column `column` lands on Screen column `column`: a slice only ever moves up or down.
void stamp_slice(Screen& screen, int column, float y, const Image& strip, PutMode mode, int alpha) {
    put_image(screen, static_cast<float>(column), y, strip, column, 0, column + slice_last_column,
              slice_last_row, mode, alpha);
}

// Every stamp's height for one wave, as handed to put_image. They depend on nothing but the
// wave, the ghost row and the column, so each wave's 7,062 tangents are worked out once rather
// than in every frame; the drawing itself still happens afresh in every frame.
struct StampHeights {
    std::array<std::array<float, ghost_rows>, pass_count> ghost{};
    std::array<float, pass_count> greeting{};
    float band = 0.0f;
};

StampHeights stamp_heights(int wave) {
    StampHeights heights;
    for (int pass = 0; pass < pass_count; ++pass) {
        const int column = pass * pass_step;
        for (int ghost_row = 1; ghost_row <= ghost_rows; ++ghost_row) {
            heights.ghost[pass][ghost_row - 1] =
                static_cast<float>(ghost_row_y(column, ghost_row, wave));
        }
        heights.greeting[pass] = static_cast<float>(greeting_y(column));
    }
    heights.band = static_cast<float>(main_band_y(wave));
    return heights;
}

// The heights of every wave the frame state can reach, made on first use; 0.6 MiB.
const std::vector<StampHeights>& heights_of_every_wave() {
    static const std::vector<StampHeights> tables = [] {
        std::vector<StampHeights> made;
        for (int wave = lowest_wave; wave <= highest_wave; ++wave) {
            made.push_back(stamp_heights(wave));
        }
        return made;
    }();
    return tables;
}

void stamp_columns(Screen& screen, const TextStrips& strips, const StampHeights& heights) {
    for (int pass = 0; pass < pass_count; ++pass) {
        const int column = pass * pass_step;
        if (strips.bits) {
            for (const float y : heights.ghost[pass]) {
                stamp_slice(screen, column, y, *strips.bits, PutMode::blend, ghost_alpha);
            }
            stamp_slice(screen, column, heights.band, *strips.bits, PutMode::blend,
                        main_band_alpha);
        }
        // Last in the pass and opaque, so the greeting lies on top and its band wipes trails.
        if (strips.greeting) {
            stamp_slice(screen, column, heights.greeting[pass], *strips.greeting, PutMode::copy, 0);
        }
    }
}

}  // namespace

TextStrips make_text_strips(const FrameState& state) {
    TextStrips strips;
    strips.greeting = image_create(strip_width, strip_height, 0);
    strips.bits = image_create(strip_width, strip_height, 0);
    if (strips.greeting) {
        const Colour grey = make_colour(state.greyLevel, state.greyLevel, state.greyLevel);
        draw_text(*strips.greeting, static_cast<float>(state.scrollX), 0.0f, scroll_text, grey);
    }
    if (strips.bits) {
        const Colour green = make_colour(0, state.greenLevel, 0);
        draw_text(*strips.bits, static_cast<float>(state.bitX + digits_offset), 0.0f, digit_text,
                  green);
    }
    return strips;
}

double ghost_row_y(int column, int ghost_row, int wave) {
    // The divisor lies in 224..307 for every wave and row, so no y is infinite; the last
    // `wave` is added after the subtraction.
    const int divisor = wave - 3 * ghost_row + 300;
    return (static_cast<double>(16 * ghost_row + 2 * wave) -
            6.0 * std::tan(static_cast<double>(column) / divisor)) +
           wave;
}

double main_band_y(int wave) {
    return static_cast<double>(2 * wave + 240);
}

double greeting_y(int column) {
    return 3.0 * std::tan(static_cast<double>(column) / 405.0) + 100.0;
}

void draw_tangent_columns(Screen& screen, const TextStrips& strips, const FrameState& state) {
    if (state.wave >= lowest_wave && state.wave <= highest_wave) {
        stamp_columns(screen, strips, heights_of_every_wave()[state.wave - lowest_wave]);
    } else {
        stamp_columns(screen, strips, stamp_heights(state.wave));
    }
}

void free_text_strips(TextStrips& strips) {
    image_destroy(std::move(strips.bits));
    image_destroy(std::move(strips.greeting));
}
