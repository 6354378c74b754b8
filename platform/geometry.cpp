#include "platform/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Far outside any target yet with room to add a target's size without overflow.
constexpr double saturation_limit = 1 << 30;

}  // namespace

int round_coordinate(float value) {
    // Formed in double, where v ± 0.5 is exact, so 0.49999997 stays 0 instead of reaching 1.
    const double v = value;
    if (std::isnan(v)) {
        return -static_cast<int>(saturation_limit);
    }
    const double rounded = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    return static_cast<int>(std::clamp(rounded, -saturation_limit, saturation_limit));
}

int round_half_even(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double v = std::clamp(value, -saturation_limit, saturation_limit);
    const double lower = std::floor(v);
    const double fraction = v - lower;  // exact for every double
    double rounded = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) {
        rounded = lower + 1.0;
    }
    return static_cast<int>(rounded);
}

ClippedRect clip_rect(int column, int row, int width, int height, int target_width,
                      int target_height) {
    // 64 bits, so that column + width cannot overflow for any int inputs.
    const std::int64_t left = std::max<std::int64_t>(column, 0);
    const std::int64_t top = std::max<std::int64_t>(row, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{column} + width, target_width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{row} + height, target_height);
    if (left >= right || top >= bottom) {
        return {};
    }
    ClippedRect clipped;
    clipped.column = static_cast<int>(left);
    clipped.row = static_cast<int>(top);
    clipped.width = static_cast<int>(right - left);
    clipped.height = static_cast<int>(bottom - top);
    clipped.source_column = static_cast<int>(left - column);
    clipped.source_row = static_cast<int>(top - row);
    return clipped;
}
