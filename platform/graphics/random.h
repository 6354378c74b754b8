#pragma once

#include <cstdint>

// The demo's one random source: uniform values k / 32768 for integers k in 0..32767.

// Seeds from the monotonic high-resolution clock's whole seconds, so two runs started within
// the same second draw the same values.
void seed_random();

// Seeds with a given value: for tests and the frame renderer.
void seed_random_with(std::uint32_t seed);

// The next value k / 32768.0, k uniform in 0..32767; never 1.
double next_random();
