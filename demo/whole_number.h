#pragma once

// The numbers that the front ends read from their command lines and the page's query.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

// The value, 0 or more, that the whole of `text` spells in decimal digits (as std::from_chars
// reads them); nothing for empty text, any other character, or a value Number cannot hold.
template <typename Number>
std::optional<Number> parse_whole_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}
