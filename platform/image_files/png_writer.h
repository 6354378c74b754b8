#pragma once

#include <string>

#include "platform/graphics/colour.h"
#include "platform/result/result.h"

// Writes width × height Colours, row by row from the top, as an 8-bit RGB PNG file, complete or
// not at all (see platform/files/file_in_progress.h); the top byte of each Colour is dropped. Fails
// naming the file.
Result<> write_png_rgb(const std::string& file_name, int width, int height, const Colour* pixels);
