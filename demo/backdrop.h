#pragma once

#include "platform/graphics/graphics.h"

// The backdrop, drawn once before the first frame and never redrawn.

// The noise band: columns 0..last_noise_column (the last lies off the Screen), rows
// first_noise_row..last_noise_row.
inline constexpr int last_noise_column = 640;
inline constexpr int first_noise_row = 9;
inline constexpr int last_noise_row = 462;

inline constexpr char picture_file_name[] = "horse.bmp";

// Paints rows 9–462 with green noise 0x0000gg00, column by column from the left, drawing one
// value from the random source for every pixel of columns 0..640 (column 640 is off the Screen
// and writes nothing).
void draw_noise_field(Screen& screen);

// Loads "horse.bmp" from the working directory onto the top-left corner; a missing or refused
// picture leaves the noise as it is, and the result says why.
Result<> draw_picture(Screen& screen);
