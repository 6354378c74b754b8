#pragma once

#include <cstdint>

#include "demo/frame_state.h"
#include "platform/graphics/graphics.h"

// The bars' lines: columns 0..last_bar_column (the last lies right of the Screen and draws
// nothing), the top bar from its first row to its last, the bottom bar likewise (its last row
// lies below the Screen, so the line stops at row 479).
inline constexpr int last_bar_column = 640;
inline constexpr int top_bar_first_row = 0;
inline constexpr int top_bar_last_row = 8;
inline constexpr int bottom_bar_first_row = 472;
inline constexpr int bottom_bar_last_row = 480;

inline constexpr std::int32_t wheel_positions = 768;

// The colour wheel: 768 positions in six ramps of 128, blue → magenta → red → yellow → green →
// cyan → blue. A position of 768 or more is first reduced modulo 768 in the caller's variable;
// a negative one is left as it is and gives blue.
Colour hue_wheel(std::int32_t& hue_position);

// Draws the two bars along the Screen's edges: rows 0–8 walk the wheel from hueBase + 1 to the
// right (advancing hueCursor), rows 472–479 are the same colours mirrored left to right.
void draw_rainbow_bars(Screen& screen, FrameState& state);
