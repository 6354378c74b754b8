#pragma once

// The frames that scrolldemo-frames is asked for: numbers, ranges and stepped ranges, mixed,
// each frame taken once, in ascending order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result/result.h"

// Frames first, first + step, ... up to last; 0 <= first <= last, step >= 1.
struct FrameRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
};

// "N", "A..B" or "A..B:STEP" as a range; else why it is refused, also when it holds a frame
// beyond last_frame_in_32_bits. The failure is the whole line after the program's name.
Result<FrameRange> parse_frames(const std::string& argument);

// The same frames with the ranges of one step that overlap or follow on merged into one, and
// single frames as ranges of step 1: as few ranges as hold them.
std::vector<FrameRange> merge_frame_ranges(const std::vector<FrameRange>& ranges);

// The first frame above `after` (which may be -1) that any range holds, or none.
std::optional<std::int64_t> next_frame(const std::vector<FrameRange>& ranges, std::int64_t after);

// How many frames the ranges hold together, each counted once. The ranges are merged first;
// only where merged ranges of different steps overlap are their frames visited, one period of
// their steps at a time where that period is short.
std::uint64_t count_frames(const std::vector<FrameRange>& ranges);

// The frames as one run without gaps, first..last, for the sound that goes with them; else why
// they are not one ("0..10:2" has a step, "1 3" a gap), as the whole line after the program's
// name.
Result<FrameRange> consecutive_frames(const std::vector<FrameRange>& ranges);
