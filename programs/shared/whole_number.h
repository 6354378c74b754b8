#pragma once

// The numbers that the front ends read from their command lines and the page's query.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

// The value, 0 or more, that the whole of `text` spells in digits of `base` (as std::from_chars
// reads them); nothing for empty text, any other character, or a value Number cannot hold.
template <typename Number>
std::optional<Number> parse_whole_number(std::string_view text, int base = 10) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

// A window's number as screen saver hosts pass it: decimal, or hexadecimal after "0x" or "0X";
// nothing for 0, which names no window, or for anything else parse_whole_number refuses.
inline std::optional<std::uint32_t> parse_window_number(std::string_view text) {
    const bool hexadecimal = text.starts_with("0x") || text.starts_with("0X");
    const std::optional<std::uint32_t> number =
        hexadecimal ? parse_whole_number<std::uint32_t>(text.substr(2), 16)
                    : parse_whole_number<std::uint32_t>(text);
    if (number == 0u) {
        return std::nullopt;
    }
    return number;
}
