#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files/failure.h"
#include "platform/graphics/colour.h"

// width × height Colours, row by row from the top, as the bytes of an 8-bit RGB PNG file; the
// top byte of each Colour is dropped. Empty only when memory ran out.
std::vector<unsigned char> encode_png_rgb(int width, int height, const Colour* pixels);

// The same PNG written to the file, complete or not at all (see tools/frame_files.h). Returns
// nothing once written, else why not, naming the file.
std::optional<Failure> write_png_rgb(const std::string& file_name, int width, int height,
                                     const Colour* pixels);
