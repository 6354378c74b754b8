#include "programs/shared/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Digits only, the whole text, within the type: a seed one past 32 bits, a sign, a space or a
// trailing letter is refused, not read in part.
TEST(WholeNumber, ReadsDigitsOnlyWithinTheType) {
    const struct {
        std::string_view text;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"2x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_whole_number<std::uint32_t>(c.text), c.expected);
    }
    EXPECT_EQ(parse_whole_number<std::int64_t>("-5"), std::nullopt);
    EXPECT_EQ(parse_whole_number<std::int64_t>("9000000000"), 9000000000);
}

// Decimal or 0x hex as XScreenSaver and xwininfo write it; 0 names no window, and a sign,
// a bare "0x" or a number past 32 bits is refused.
TEST(WholeNumber, ReadsWindowNumbersInDecimalOrHex) {
    const struct {
        std::string_view text;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"4194311", 4194311},        {"0x400007", 0x400007},        {"0X40000a", 0x40000a},
        {"0xFFFFFFFF", 0xFFFFFFFFu}, {"0x100000000", std::nullopt}, {"0", std::nullopt},
        {"0x0", std::nullopt},       {"0x", std::nullopt},          {"x10", std::nullopt},
        {"0x-1", std::nullopt},      {"0x+1", std::nullopt},        {"12ab", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_window_number(c.text), c.expected);
    }
}

}  // namespace
