#pragma once

#include <span>
#include <string>

#include "platform/files/failure.h"
#include "platform/graphics/screen.h"

// Both loaders succeed when every row of the picture that lies on the Screen was drawn; else
// the failure says why nothing was drawn, or only the rows read in full. It names no subject,
// the caller knows the file.

// The reason of the one failure after which the rows read in full are drawn: the file ends
// within its pixel data.
inline constexpr char truncated_pixel_data[] = "truncated pixel data";

// Reads a BMP file with the 40-byte information header (1, 4, 8, 24 or 32 bits a pixel,
// uncompressed, rows stored bottom-up) and copies it onto the Screen with its top-left pixel at
// (0, 0); the file is read before the screen lock is taken. A file whose rows are stored
// top-down (a negative height) is refused and draws nothing. Rows of a truncated file that were
// read in full stay drawn. No file, however malformed, makes it read or write out of bounds,
// allocate without bound or hang.
Result<> load_bmp(Screen& screen, const std::string& file_name);

// The same loader reading the file's bytes from memory: every step but opening the file is
// shared with load_bmp.
Result<> load_bmp_bytes(Screen& screen, std::span<const unsigned char> bytes);
