/*
 * Checks the spread and the repeatability of next_random. Seeding and drawing share one generator
 * state, so each test seeds before it draws, and the order of the draws decides which values it
 * gets.
 */
#include "platform/graphics/random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

std::vector<double> draw(int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(next_random());
    }
    return values;
}

TEST(NextRandom, GivesEveryStepOfThirtySecondThousandthsEvenly) {
    seed_random_with(12345);
    constexpr int steps = 32768;
    constexpr int per_step = 32;
    std::vector<int> counts(steps, 0);
    for (const double value : draw(steps * per_step)) {
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        // Multiplying by 32768, a power of two, is exact in a double, so k is whole just when the
        // value is a multiple of 1/32768.
        const double k = value * steps;
        ASSERT_EQ(k, std::floor(k)) << "value " << value;
        ++counts[static_cast<int>(k)];
    }
    for (int k = 0; k < steps; ++k) {
        // Far outside what chance allows for a uniform source: 0 or four times the mean.
        EXPECT_GT(counts[k], 0) << "k " << k;
        EXPECT_LT(counts[k], 4 * per_step) << "k " << k;
    }
}

TEST(SeedRandom, SameSeedSameValues) {
    seed_random_with(7);
    const std::vector<double> first = draw(100);
    seed_random_with(7);
    EXPECT_EQ(draw(100), first);
    seed_random_with(8);
    EXPECT_NE(draw(100), first);
}

TEST(SeedRandom, TheClockSeedsByWholeSeconds) {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    using std::chrono::steady_clock;
    // Retried when a second boundary falls between the two seedings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Equal readings before and after prove that both seedings took the same second.
        const auto before = duration_cast<seconds>(steady_clock::now().time_since_epoch());
        seed_random();
        const std::vector<double> first = draw(20);
        seed_random();
        const std::vector<double> second = draw(20);
        const auto after = duration_cast<seconds>(steady_clock::now().time_since_epoch());
        if (before == after) {
            EXPECT_EQ(first, second);
            // The clock's whole seconds, cut to 32 bits, must be the very seed that seed_random
            // used.
            seed_random_with(static_cast<std::uint32_t>(before.count()));
            EXPECT_EQ(draw(20), first);
            return;
        }
    }
    FAIL() << "no two seedings fell within one second";
}

}  // namespace
