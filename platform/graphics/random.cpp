#include "platform/graphics/random.h"

#include <chrono>

namespace {

// A 64-bit linear congruential generator with Knuth's MMIX constants. Its period is 2^64 and
// over the period every value of the top 15 bits occurs equally often; the low bits of such a
// generator repeat quickly, so only the top bits are used.
constexpr std::uint64_t multiplier = 6364136223846793005u;
constexpr std::uint64_t increment = 1442695040888963407u;

std::uint64_t state = 0;

}  // namespace

void seed_random() {
    const auto since_origin = std::chrono::steady_clock::now().time_since_epoch();
    const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(since_origin);
    seed_random_with(static_cast<std::uint32_t>(whole_seconds.count()));
}

void seed_random_with(std::uint32_t seed) {
    state = seed;
}

double next_random() {
    state = state * multiplier + increment;
    const auto k = static_cast<int>(state >> 49);  // 0..32767
    return k / 32768.0;
}
