#pragma once

#include <optional>

#include "platform/graphics/pixel_view.h"
#include "platform/window/screen_placement.h"

struct SDL_Rect;
struct SDL_Surface;

// Puts rows first_row .. first_row + row_count − 1 of `screen`, the Screen's pixels, onto
// `target`, each pixel a block of the scale, where place_screen puts them for the target's size
// and `largest_scale`. Returns the part of the target they cover, or nothing when the blit
// failed or they fall outside it. The paths that draw into memory of their own (the window's
// surface, Wayland's shared buffers) share it. Onto 32-bit pixels laid out as a Colour is, each
// row is widened once and copied down (scale_rows); onto any other layout SDL converts them.
std::optional<SDL_Rect> blit_screen_rows(ConstPixelView screen, int first_row, int row_count,
                                         SDL_Surface* target, int largest_scale = unlimited_scale);
