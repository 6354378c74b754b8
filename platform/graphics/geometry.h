#pragma once

#include <algorithm>
#include <cstdint>

// The two rounding rules and the one clipping rule. Every drawing operation calls these;
// none repeats them.

// Coordinates beyond ±coordinate_limit saturate there: far outside any target, yet leaving
// space to add a target's size without overflow.
constexpr int coordinate_limit = 1 << 30;

// Turns a coordinate handed to a drawing operation into a pixel index: nearest integer,
// halves away from zero (2.5 → 3, −2.5 → −3, −0.4 → 0). Saturates; NaN lands far outside.
inline int round_coordinate(float value);

// The programs' own conversions from floating point: nearest integer, halves to even
// (127.5 → 128, 2.5 → 2). Saturates like round_coordinate; NaN gives 0.
int round_half_even(double value);

// The part of a width × height rectangle placed at (column, row) that lies inside a target
// of target_width × target_height. `source_column` / `source_row` are the offsets of the
// visible part inside the rectangle. Empty when nothing is visible; never overflows.
struct ClippedRect {
    int column = 0;
    int row = 0;
    int width = 0;
    int height = 0;
    int source_column = 0;
    int source_row = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

inline ClippedRect clip_rect(int column, int row, int width, int height, int target_width,
                             int target_height);

// Inline, since every one of a frame's thousands of stamps calls both.

inline int round_coordinate(float value) {
    const double v = value;
    // Written so that NaN, which fails every comparison, lands far outside too.
    if (!(v > -coordinate_limit)) {
        return -coordinate_limit;
    }
    if (!(v < coordinate_limit)) {
        return coordinate_limit;
    }
    // In double v ± 0.5 is exact, so 0.49999997 stays 0 instead of reaching 1; the conversion
    // then truncates towards zero.
    return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5);
}

inline ClippedRect clip_rect(int column, int row, int width, int height, int target_width,
                             int target_height) {
    // 64 bits, so that column + width cannot overflow for any int inputs.
    const std::int64_t left = std::max<std::int64_t>(column, 0);
    const std::int64_t top = std::max<std::int64_t>(row, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{column} + width, target_width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{row} + height, target_height);
    if (left >= right || top >= bottom) {
        return {};
    }
    return {static_cast<int>(left),          static_cast<int>(top),
            static_cast<int>(right - left),  static_cast<int>(bottom - top),
            static_cast<int>(left - column), static_cast<int>(top - row)};
}
