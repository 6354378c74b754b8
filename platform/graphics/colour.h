#pragma once

#include <cstdint>

// A pixel: 0x00RRGGBB, eight bits a channel, red highest, blue lowest. Copies and text carry
// the top byte unchanged; blends set it to 0.
using Colour = std::uint32_t;

constexpr Colour make_colour(int red, int green, int blue) {
    return (static_cast<Colour>(red & 0xFF) << 16) | (static_cast<Colour>(green & 0xFF) << 8) |
           static_cast<Colour>(blue & 0xFF);
}

constexpr int red_of(Colour colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}
constexpr int green_of(Colour colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int blue_of(Colour colour) {
    return static_cast<int>(colour & 0xFF);
}
