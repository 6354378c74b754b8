#include "demo/text_strips.h"

#include <cmath>

#include "platform/colour.h"
#include "platform/draw.h"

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

constexpr int strip_width = 640;
constexpr int strip_height = 64;
constexpr int digits_offset = 600;  // the digits are drawn this far right of bitX

constexpr int last_pass_column = 640;
constexpr int pass_step = 2;
constexpr int slice_last_column = 2;  // a slice is source columns r .. r + 2
constexpr int slice_last_row = 16;    // and rows 0 .. 16: its last row is always black
constexpr int ghost_rows = 22;
constexpr int ghost_alpha = 10;
constexpr int main_band_alpha = 75;

// Strip column `column` lands on Screen column `column`: a slice only ever moves up or down.
void stamp_slice(Screen& screen, int column, double y, const Image& strip, PutMode mode,
                 int alpha) {
    put_image(screen, static_cast<float>(column), static_cast<float>(y), strip, column, 0,
              column + slice_last_column, slice_last_row, mode, alpha);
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
    for (int column = 0; column <= last_pass_column; column += pass_step) {
        if (strips.bits) {
            for (int ghost_row = 1; ghost_row <= ghost_rows; ++ghost_row) {
                stamp_slice(screen, column, ghost_row_y(column, ghost_row, state.wave),
                            *strips.bits, PutMode::blend, ghost_alpha);
            }
            stamp_slice(screen, column, main_band_y(state.wave), *strips.bits, PutMode::blend,
                        main_band_alpha);
        }
        // Last in the pass and opaque, so the greeting lies on top and its band wipes trails.
        if (strips.greeting) {
            stamp_slice(screen, column, greeting_y(column), *strips.greeting, PutMode::copy, 0);
        }
    }
}

void free_text_strips(TextStrips& strips) {
    image_destroy(std::move(strips.bits));
    image_destroy(std::move(strips.greeting));
}
