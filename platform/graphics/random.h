#pragma once

#include <cstdint>

// The demo's one random source: uniform values k / 32768 for integers k in 0..32767.

// Seeds from the whole seconds of std::chrono::steady_clock, which counts from an arbitrary
// origin such as the machine's start, so two runs started within the same second draw the
// same values.
void seed_random();

// Seeds with a given value: for tests and the frame renderer.
void seed_random_with(std::uint32_t seed);

// The next value k / 32768.0, k uniform in 0..32767; never 1.
double next_random();
