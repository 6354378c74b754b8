#pragma once

// The frames that scrolldemo-frames is asked for: numbers, ranges and stepped ranges, mixed,
// each frame taken once, in ascending order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Frames first, first + step, ... up to last; 0 <= first <= last, step >= 1.
struct FrameRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
};

// "N", "A..B" or "A..B:STEP" as a range; else the reason it is refused.
std::optional<std::string> parse_frames(const std::string& argument, FrameRange& range);

// The first frame above `after` (which may be -1) that any range holds, or none.
std::optional<std::int64_t> next_frame(const std::vector<FrameRange>& ranges, std::int64_t after);

// How many frames the ranges hold together, worked out without visiting them (0..2^63 - 1
// holds 2^63 of them).
std::uint64_t count_frames(const std::vector<FrameRange>& ranges);

// The frames as one run without gaps, first..last, for the sound that goes with them; else the
// reason they are not one ("0..10:2" has a step, "1 3" a gap).
std::optional<std::string> consecutive_frames(const std::vector<FrameRange>& ranges,
                                              FrameRange& run);
