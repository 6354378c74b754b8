#include "programs/scrolldemo-frames/frame_ranges.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <string_view>
#include <tuple>

#include "demo/frame_state.h"
#include "demo/whole_number.h"

namespace {

// The range with `last` moved down to the last frame it holds; a single frame as step 1.
FrameRange held(FrameRange range) {
    range.last = range.first + (range.last - range.first) / range.step * range.step;
    if (range.first == range.last) {
        range.step = 1;
    }
    return range;
}

std::uint64_t frames_in(const FrameRange& range) {
    return static_cast<std::uint64_t>((range.last - range.first) / range.step) + 1;
}

// The range's first frame above `after`, or none; nothing past `last` is ever formed.
std::optional<std::int64_t> frame_after(const FrameRange& range, std::int64_t after) {
    if (after < range.first) {
        return range.first;
    }
    const std::int64_t steps_done = (after - range.first) / range.step;
    if (steps_done >= (range.last - range.first) / range.step) {
        return std::nullopt;
    }
    return range.first + (steps_done + 1) * range.step;
}

// The frames of merged ranges that overlap one another, counted by walking them in ascending
// order: a frame that several hold is counted once, and a run of step 1 all at once.
std::uint64_t count_by_walking(const std::vector<FrameRange>& ranges) {
    using Cursor = std::pair<std::int64_t, std::size_t>;  // the next frame of ranges[second]
    std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> cursors;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        cursors.emplace(ranges[index].first, index);
    }
    std::uint64_t count = 0;
    std::int64_t counted_to = -1;  // every frame up to here is counted
    while (!cursors.empty()) {
        const auto [frame, index] = cursors.top();
        cursors.pop();
        const FrameRange& range = ranges[index];
        if (frame > counted_to) {
            const std::int64_t through = range.step == 1 ? range.last : frame;
            count += static_cast<std::uint64_t>(through - frame) + 1;
            counted_to = through;
        }
        if (const auto next = frame_after(range, counted_to)) {
            cursors.emplace(*next, index);
        }
    }
    return count;
}

Failure whole_line(std::string line) {
    return {"", "", std::move(line)};
}

}  // namespace

Result<FrameRange> parse_frames(const std::string& argument) {
    const std::string quoted = "\"" + argument + "\"";
    const Failure malformed = whole_line("not a frame number or range A..B[:STEP]: " + quoted);
    const std::string_view text = argument;
    const std::size_t dots = text.find("..");
    FrameRange range;
    if (dots == std::string_view::npos) {
        const auto frame = parse_whole_number<std::int64_t>(text);
        if (!frame) {
            return malformed;
        }
        range = {*frame, *frame, 1};
    } else {
        const std::size_t colon = text.find(':', dots);
        const auto first = parse_whole_number<std::int64_t>(text.substr(0, dots));
        const auto last = parse_whole_number<std::int64_t>(
            text.substr(dots + 2, colon == std::string_view::npos ? colon : colon - dots - 2));
        const auto step = colon == std::string_view::npos
                              ? std::optional<std::int64_t>(1)
                              : parse_whole_number<std::int64_t>(text.substr(colon + 1));
        if (!first || !last || !step) {
            return malformed;
        }
        if (*last < *first) {
            return whole_line("range " + quoted + " ends before it starts");
        }
        if (*step < 1) {
            return whole_line("range " + quoted + " needs a STEP of 1 or more");
        }
        range = {*first, *last, *step};
    }
    if (held(range).last > last_frame_in_32_bits) {
        return whole_line(quoted + " goes beyond the demo's last frame, " +
                          std::to_string(last_frame_in_32_bits) +
                          ": from there on its hueBase leaves 32 bits");
    }
    return range;
}

std::vector<FrameRange> merge_frame_ranges(const std::vector<FrameRange>& ranges) {
    std::vector<FrameRange> sorted;
    for (const FrameRange& range : ranges) {
        sorted.push_back(held(range));
    }
    // Ranges of one step whose frames fall on the same places lie next to each other.
    const auto place = [](const FrameRange& range) {
        return std::make_tuple(range.step, range.first % range.step, range.first);
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](const FrameRange& a, const FrameRange& b) { return place(a) < place(b); });
    std::vector<FrameRange> merged;
    for (const FrameRange& range : sorted) {
        FrameRange* previous = merged.empty() ? nullptr : &merged.back();
        if (previous != nullptr && previous->step == range.step &&
            previous->first % previous->step == range.first % range.step &&
            range.first - range.step <= previous->last) {
            previous->last = std::max(previous->last, range.last);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

std::optional<std::int64_t> next_frame(const std::vector<FrameRange>& ranges, std::int64_t after) {
    std::optional<std::int64_t> next;
    for (const FrameRange& range : ranges) {
        const auto candidate = frame_after(range, after);
        if (candidate && (!next || *candidate < *next)) {
            next = candidate;
        }
    }
    return next;
}

std::uint64_t count_frames(const std::vector<FrameRange>& ranges) {
    std::vector<FrameRange> merged = merge_frame_ranges(ranges);
    std::sort(merged.begin(), merged.end(),
              [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
    // Ranges whose spans overlap are walked together; a range alone is counted at once.
    std::uint64_t count = 0;
    std::vector<FrameRange> overlapping;
    std::int64_t overlapping_last = -1;
    const auto count_overlapping = [&] {
        count += overlapping.size() == 1 ? frames_in(overlapping.front())
                                         : count_by_walking(overlapping);
        overlapping.clear();
    };
    for (const FrameRange& range : merged) {
        if (!overlapping.empty() && range.first > overlapping_last) {
            count_overlapping();
        }
        overlapping.push_back(range);
        overlapping_last = std::max(overlapping_last, range.last);
    }
    if (!overlapping.empty()) {
        count_overlapping();
    }
    return count;
}

Result<FrameRange> consecutive_frames(const std::vector<FrameRange>& ranges) {
    const std::vector<FrameRange> merged = merge_frame_ranges(ranges);
    for (const FrameRange& range : merged) {
        if (range.step != 1) {
            return whole_line("--music wants consecutive frames, not a STEP of " +
                              std::to_string(range.step));
        }
    }
    if (merged.size() > 1) {
        return whole_line("--music wants consecutive frames, but frame " +
                          std::to_string(merged[0].last + 1) + " is not asked for");
    }
    return merged.front();
}
