#pragma once

// The raw frame of --raw and --stream: the Screen's Colours row by row from the top, 4 bytes
// each, little-endian (B, G, R, 0), which is also how the machine holds them.

#include <bit>
#include <span>
#include <vector>

#include "platform/graphics/colour.h"

static_assert(std::endian::native == std::endian::little,
              "raw frames are the Colours' bytes as they lie in memory");

inline std::span<const unsigned char> raw_frame_bytes(const std::vector<Colour>& pixels) {
    return {reinterpret_cast<const unsigned char*>(pixels.data()), pixels.size() * sizeof(Colour)};
}
