#include "demo/frame_state.h"

#include <cmath>
#include <limits>

#include "demo/rainbow_bars.h"
#include "platform/graphics/geometry.h"

namespace {

constexpr std::int32_t full_level = 255;
constexpr std::int32_t green_starts_below_scroll_x = 450;
constexpr std::int32_t bit_x_wrap_below = -2000;
constexpr std::int32_t bit_x_after_wrap = -640;

}  // namespace

void step_frame_state(FrameState& state) {
    state.hueBase = (state.hueBase + hue_base_step) % wheel_positions;
    state.hueCursor = state.hueBase;

    // The greeting has long left its strip when scrollX gets near the limit.
    if (state.scrollX > std::numeric_limits<std::int32_t>::min()) {
        state.scrollX -= 1;
    }
    state.bitX -= 2;

    if (state.scrollX < green_starts_below_scroll_x && state.greenLevel < full_level) {
        state.greenLevel += 1;
    }
    if (state.bitX < bit_x_wrap_below) {
        state.bitX = bit_x_after_wrap;
    }
    if (state.greyLevel < full_level) {
        state.greyLevel += 1;
    }

    // The sum is formed in double and only the stored phase is single precision, so phase
    // stops growing once 0.1 is below half its last bit.
    state.phase = static_cast<float>(static_cast<double>(state.phase) + 0.1);
    state.wave = round_half_even(10.0 * std::sin(static_cast<double>(state.phase) / 10.0));
}
