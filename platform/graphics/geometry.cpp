/*
 * Rounds a double to int through its floor and the fraction left above it.
 */
#include "platform/graphics/geometry.h"

#include <algorithm>
#include <cmath>

int round_half_even(double value) {
    // std::clamp would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    const double v = std::clamp<double>(value, -coordinate_limit, coordinate_limit);
    const double lower = std::floor(v);
    const double fraction = v - lower;  // exact for every double
    double rounded = lower;
    // For −2.5 the floor −3 is odd, so the tie goes up to −2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) {
        rounded = lower + 1.0;
    }
    return static_cast<int>(rounded);
}
