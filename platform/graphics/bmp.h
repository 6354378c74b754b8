#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/files/failure.h"
#include "platform/graphics/screen.h"

// Both loaders return nothing when the whole picture was drawn, else why it was not drawn, or
// drawn only in part; the failure names no subject, the caller knows the file.

// Reads a BMP file with the 40-byte information header (1, 4, 8, 24 or 32 bits a pixel,
// uncompressed) and copies it onto the Screen with its top-left pixel at (0, 0). Rows of a
// truncated file that were read in full stay drawn. No file, however malformed, makes it read
// or write out of bounds, allocate without bound or hang.
std::optional<Failure> load_bmp(Screen& screen, const std::string& file_name);

// The same loader reading the file's bytes from memory: every step but opening the file is
// shared with load_bmp.
std::optional<Failure> load_bmp_bytes(Screen& screen, std::span<const unsigned char> bytes);
