#pragma once

#include <cstdint>
#include <limits>

// The demo's per-frame state. Every motion is a fixed step per frame; nothing depends on time.
struct FrameState {
    std::int32_t scrollX = 640;   // x of the greeting in its strip; falls by 1 a frame
    std::int32_t bitX = 640;      // the digits are drawn at bitX + 600; falls by 2, wraps to −640
    std::int32_t greyLevel = 0;   // grey of the greeting, 0..255
    std::int32_t greenLevel = 0;  // green of the digits, 0..255, rising once scrollX < 450
    float phase = 0.0f;           // source of `wave`, single precision by design
    std::int32_t wave = 0;        // −10..10: how far the columns sway
    std::int32_t hueBase = 0;     // wheel position of the bars, kept modulo 768
    std::int32_t hueCursor = 0;   // the top bar's running position, reset to hueBase
};

// What hueBase gains a frame.
inline constexpr std::int32_t hue_base_step = 8;
// The last frame whose hueBase, counted on without wrapping, stays within 32 bits: from frame
// 268,435,456 on it would not. The frame tool draws no frame beyond it.
inline constexpr std::int64_t last_frame_in_32_bits =
    std::numeric_limits<std::int32_t>::max() / hue_base_step;

// Advances the state by one frame: everything a frame changes between drawing its text strips
// and waiting for the retrace. hueBase is kept modulo 768 and scrollX stops at the lowest
// 32-bit value, so no run however long overflows and no colour or position differs by it.
void step_frame_state(FrameState& state);
