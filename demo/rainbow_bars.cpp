/*
 * Colours the two edge bars from a table of wheel positions filled on first use. Each frame reads
 * hueBase for both bars and moves hueCursor along the top one, so step_frame_state must have reset
 * hueCursor to hueBase beforehand.
 */
#include "demo/rainbow_bars.h"

#include <array>

#include "platform/graphics/graphics.h"

namespace {

constexpr std::int32_t ramp_length = 128;

// The ramps are exact before rounding; their one half, 127.5 at offset 64, becomes 128.
int ramp_up(int offset) {
    // Offsets end at 127, which gives 253; the full 255 comes from the next ramp's fixed channel.
    return round_half_even(offset / static_cast<double>(ramp_length) * 255.0);
}
int ramp_down(int offset) {
    return round_half_even(255.0 - offset / static_cast<double>(ramp_length) * 255.0);
}

}  // namespace

namespace {

// Position 300 is offset 44 of ramp 2: 44 / 128 × 255 = 87.66, so the colour is (255, 88, 0).
Colour wheel_colour(int position) {
    const int offset = position % ramp_length;
    switch (position / ramp_length) {
        case 0:
            return make_colour(ramp_up(offset), 0, 255);
        case 1:
            return make_colour(255, 0, ramp_down(offset));
        case 2:
            return make_colour(255, ramp_up(offset), 0);
        case 3:
            return make_colour(ramp_down(offset), 255, 0);
        case 4:
            return make_colour(0, 255, ramp_up(offset));
        default:
            return make_colour(0, ramp_down(offset), 255);
    }
}

// The wheel's colours, worked out once: the bars look up 1,282 of them in every frame.
const std::array<Colour, wheel_positions>& wheel_colours() {
    static const std::array<Colour, wheel_positions> colours = [] {
        std::array<Colour, wheel_positions> made{};
        for (int position = 0; position < wheel_positions; ++position) {
            made[position] = wheel_colour(position);
        }
        return made;
    }();
    return colours;
}

}  // namespace

Colour hue_wheel(std::int32_t& hue_position) {
    if (hue_position >= wheel_positions) {
        hue_position %= wheel_positions;
    }
    // Negative positions must leave here, since they would index before the table.
    if (hue_position < 0) {
        return make_colour(0, 0, 255);
    }
    return wheel_colours()[hue_position];
}

void draw_rainbow_bars(Screen& screen, FrameState& state) {
    for (int column = 0; column <= last_bar_column; ++column) {
        const auto x = static_cast<float>(column);

        // With hueBase 760, column 7 reaches 768, which hue_wheel writes back as 0; the next
        // columns count on from there.
        state.hueCursor += 1;
        const Colour top = hue_wheel(state.hueCursor);
        draw_line(screen, x, static_cast<float>(top_bar_first_row), x,
                  static_cast<float>(top_bar_last_row), top);

        // A local copy, so that hue_wheel's reduction leaves hueBase alone. Column 0 takes hueBase
        // + 640 and column 640 takes hueBase itself.
        std::int32_t mirrored_position = state.hueBase + last_bar_column - column;
        const Colour bottom = hue_wheel(mirrored_position);
        draw_line(screen, x, static_cast<float>(bottom_bar_first_row), x,
                  static_cast<float>(bottom_bar_last_row), bottom);
    }
}
