#pragma once

// The two rounding rules and the one clipping rule. Every drawing operation calls these;
// none repeats them.

// Turns a coordinate handed to a drawing operation into a pixel index: nearest integer,
// halves away from zero (2.5 → 3, −2.5 → −3, −0.4 → 0). Values beyond ±2^30 saturate there,
// far outside any target, so no conversion overflows.
int round_coordinate(float value);

// The programs' own conversions from floating point: nearest integer, halves to even
// (127.5 → 128, 2.5 → 2). Saturates like round_coordinate.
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

ClippedRect clip_rect(int column, int row, int width, int height, int target_width,
                      int target_height);
