#pragma once

#include <string>

#include "platform/graphics/colour.h"

struct PngWriteResult {
    bool ok = false;
    std::string reason;  // empty when ok
};

// Writes width × height Colours, row by row from the top, as an 8-bit RGB PNG file; the top
// byte of each Colour is dropped.
PngWriteResult write_png_rgb(const std::string& file_name, int width, int height,
                             const Colour* pixels);
