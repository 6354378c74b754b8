#pragma once

// The graphics library: the Screen and off-screen Images, the one pixel view that every drawing
// operation works on, the picture loader and the random source. Nothing here knows of SDL, the
// window or sound; the build refuses a file that reaches for them. It uses the files library's
// Result and its opener of regular files (for the picture).
//
//   colour.h       Colour, 0x00RRGGBB, and its channels
//   pixel_view.h   PixelView: pixels, width, height, stride; RowSpan, the rows a drawing changed
//   geometry.h     the one rounding of coordinates, the programs' own rounding, the one clip
//   screen.h       the Screen: pixels, row marks and key states under the screen lock;
//                  wait_retrace, key_down, the headless Screen, copy_screen_pixels
//   image.h        Image, image_create, image_destroy
//   draw.h         draw_text, put_image, draw_line, set_pixel on a view or on the Screen
//   blend.h        the blend of one pixel
//   font_glyphs.h  the built-in 8×16 font
//   bmp.h          load_bmp: a BMP file onto the Screen
//   random.h       seed_random, next_random

#include "platform/graphics/blend.h"
#include "platform/graphics/bmp.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/draw.h"
#include "platform/graphics/font_glyphs.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/pixel_view.h"
#include "platform/graphics/random.h"
#include "platform/graphics/screen.h"
