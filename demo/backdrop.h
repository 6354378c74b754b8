#pragma once

#include "platform/bmp.h"
#include "platform/screen.h"

// The backdrop, drawn once before the first frame and never redrawn.

// Paints rows 9–462 with green noise 0x0000gg00, column by column from the left, drawing one
// value from the random source for every pixel of columns 0..640 (column 640 is off the Screen
// and writes nothing).
void draw_noise_field(Screen& screen);

inline constexpr char picture_file_name[] = "horse.bmp";

// Loads "horse.bmp" from the working directory onto the top-left corner; a missing or refused
// picture leaves the noise as it is, and the result says why.
BmpResult draw_picture(Screen& screen);
