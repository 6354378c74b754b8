#pragma once

#include <memory>
#include <string_view>

#include "demo/frame_state.h"
#include "platform/graphics/graphics.h"

// The two lines of text, unbent in off-screen strips of 640 × 64 (text in rows 0–15), then
// stamped onto the Screen in 3-column slices along tangent curves.

extern const std::string_view scroll_text;  // the greeting, in grey
extern const std::string_view digit_text;   // 327 binary digits, in green

inline constexpr int strip_width = 640;
inline constexpr int strip_height = 64;
inline constexpr int digits_offset = 600;  // the digits are drawn this far right of bitX

// The column pass: slices of source columns r .. r + 2 and rows 0 .. 16 (the last row is always
// black) for r = 0, 2, …, 640, each stamped at 22 ghost rows, the main band and the greeting.
inline constexpr int last_pass_column = 640;
inline constexpr int pass_step = 2;
inline constexpr int pass_count = last_pass_column / pass_step + 1;
inline constexpr int slice_last_column = 2;
inline constexpr int slice_last_row = 16;
inline constexpr int ghost_rows = 22;
inline constexpr int ghost_alpha = 10;
inline constexpr int main_band_alpha = 75;
inline constexpr int lowest_wave = -10;  // the range of FrameState::wave
inline constexpr int highest_wave = 10;

// One frame's strips. Either may be null when no Image could be had; that strip's text and
// stamps are then skipped for the frame.
struct TextStrips {
    std::unique_ptr<Image> greeting;
    std::unique_ptr<Image> bits;
};

// Creates the greeting strip, then the bit strip, and draws the greeting at scrollX in the grey
// of greyLevel and the digits at bitX + 600 in the green of greenLevel.
TextStrips make_text_strips(const FrameState& state);

// Heights of the stamps of the column pass at source column `column`, before put_image rounds
// them: ghost row 1..22 on a tangent curve that moves with `wave`, the straight main band, and
// the greeting's fixed curve.
double ghost_row_y(int column, int ghost_row, int wave);
double main_band_y(int wave);
double greeting_y(int column);

// Stamps both strips onto the Screen: for every even column 0..640 the bit strip's slice is
// blended at its 22 ghost rows (alpha 10) and its main band (alpha 75), then the greeting's
// slice is copied opaque, black background included.
void draw_tangent_columns(Screen& screen, const TextStrips& strips, const FrameState& state);

// Frees the bit strip, then the greeting strip.
void free_text_strips(TextStrips& strips);
