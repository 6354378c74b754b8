#include "programs/scrolldemo-frames/frame_ranges.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <string_view>
#include <tuple>

#include "demo/frame_state.h"
#include "programs/shared/whole_number.h"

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

// The frames of merged ranges, counted by walking them in ascending order: a frame that several
// hold is counted once, and a run of step 1 all at once.
std::uint64_t count_by_walking(const std::vector<FrameRange>& ranges) {
    if (ranges.size() == 1) {
        return frames_in(ranges.front());
    }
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

// The frames of the ranges within from..to, as ranges of their own steps (also where one frame
// is left, so that the steps still tell how the frames repeat); those with none there are left
// out.
std::vector<FrameRange> clipped(const std::vector<FrameRange>& ranges, std::int64_t from,
                                std::int64_t to) {
    std::vector<FrameRange> inside;
    for (const FrameRange& range : ranges) {
        const auto first = frame_after(range, from - 1);
        if (first && *first <= to) {
            const std::int64_t last = std::min(range.last, to);
            inside.push_back(
                {*first, *first + (last - *first) / range.step * range.step, range.step});
        }
    }
    return inside;
}

// The least common multiple of the steps, or more than `length` once it is (never overflowing).
std::int64_t common_period(const std::vector<FrameRange>& ranges, std::int64_t length) {
    std::int64_t period = 1;
    for (const FrameRange& range : ranges) {
        const std::int64_t reduced = period / std::gcd(period, range.step);
        if (reduced > length / range.step) {
            return length + 1;
        }
        period = reduced * range.step;
    }
    return period;
}

// The frames of merged ranges whose spans overlap. Between two neighbouring ends of ranges the
// same ranges hold frames, so there what they hold together repeats with the least common
// multiple of their steps: one period is walked and counted for all.
std::uint64_t count_overlapping(const std::vector<FrameRange>& ranges) {
    std::vector<std::int64_t> ends;
    for (const FrameRange& range : ranges) {
        ends.push_back(range.first);
        ends.push_back(range.last + 1);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::uint64_t count = 0;
    for (std::size_t end = 0; end + 1 < ends.size(); ++end) {
        const std::int64_t from = ends[end];
        const std::int64_t to = ends[end + 1] - 1;
        const std::vector<FrameRange> here = clipped(ranges, from, to);
        if (here.empty()) {
            continue;
        }
        const std::int64_t length = to - from + 1;
        const std::int64_t period = common_period(here, length / 2);
        if (period > length / 2) {
            count += count_by_walking(here);
            continue;
        }
        const std::int64_t periods = length / period;
        const std::int64_t rest_from = from + periods * period;
        count += count_by_walking(clipped(here, from, from + period - 1)) *
                 static_cast<std::uint64_t>(periods);
        if (rest_from <= to) {
            count += count_by_walking(clipped(here, rest_from, to));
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
        // Beyond it the colour wheel's position would no longer fit the demo's 32 bits.
        return whole_line(quoted + " goes beyond the demo's last frame, " +
                          std::to_string(last_frame_in_32_bits) +
                          " (about 52 days in at 60 frames a second)");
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
    // Ranges whose spans overlap are counted together; a range alone is counted at once.
    std::uint64_t count = 0;
    std::vector<FrameRange> overlapping;
    std::int64_t overlapping_last = -1;
    const auto count_group = [&] {
        count += count_overlapping(overlapping);
        overlapping.clear();
    };
    for (const FrameRange& range : merged) {
        if (!overlapping.empty() && range.first > overlapping_last) {
            count_group();
        }
        overlapping.push_back(range);
        overlapping_last = std::max(overlapping_last, range.last);
    }
    if (!overlapping.empty()) {
        count_group();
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
