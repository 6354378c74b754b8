#include "programs/scrolldemo-frames/frame_ranges.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "demo/whole_number.h"

namespace {

// Wide enough for every product of two frame numbers or steps.
__extension__ typedef __int128 Wide;

// Range with `last` moved down to the last frame it holds.
FrameRange held(FrameRange range) {
    range.last = range.first + (range.last - range.first) / range.step * range.step;
    return range;
}

std::uint64_t frames_in(const FrameRange& range) {
    return static_cast<std::uint64_t>((range.last - range.first) / range.step) + 1;
}

Wide greatest_common_divisor(Wide a, Wide b) {
    while (b != 0) {
        a = std::exchange(b, a % b);
    }
    return a;
}

// The x in 0..modulus - 1 with value · x ≡ 1 (mod modulus), for value and modulus coprime.
Wide inverse_modulo(Wide value, Wide modulus) {
    Wide old_remainder = value % modulus;
    Wide remainder = modulus;
    Wide old_coefficient = 1;
    Wide coefficient = 0;
    while (remainder != 0) {
        const Wide quotient = old_remainder / remainder;
        old_remainder = std::exchange(remainder, old_remainder - quotient * remainder);
        old_coefficient = std::exchange(coefficient, old_coefficient - quotient * coefficient);
    }
    return ((old_coefficient % modulus) + modulus) % modulus;
}

// The frames that both ranges hold, as a range (an intersection of steps is a step again).
std::optional<FrameRange> common_frames(const FrameRange& a, const FrameRange& b) {
    const Wide low = std::max(a.first, b.first);
    const Wide high = std::min(a.last, b.last);
    const Wide divisor = greatest_common_divisor(a.step, b.step);
    const Wide difference = Wide{b.first} - a.first;
    if (low > high || difference % divisor != 0) {
        return std::nullopt;
    }
    // Chinese remainder: x ≡ a.first (mod a.step) and x ≡ b.first (mod b.step).
    const Wide b_step = b.step / divisor;
    const Wide multiple = (difference / divisor % b_step + b_step) % b_step *
                          inverse_modulo(a.step / divisor, b_step) % b_step;
    const Wide step = a.step / divisor * b.step;
    const Wide any = Wide{a.first} + a.step * multiple;
    const Wide first = low + ((any - low) % step + step) % step;
    if (first > high) {
        return std::nullopt;
    }
    // A step beyond the frame numbers leaves one frame.
    const Wide frame_step = std::min<Wide>(step, high - first + 1);
    return held({static_cast<std::int64_t>(first), static_cast<std::int64_t>(high),
                 static_cast<std::int64_t>(frame_step)});
}

// Sorted and joined where they touch or overlap.
std::vector<FrameRange> joined_runs(std::vector<FrameRange> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const FrameRange& a, const FrameRange& b) { return a.first < b.first; });
    std::vector<FrameRange> joined;
    for (const FrameRange& run : runs) {
        if (!joined.empty() && run.first - 1 <= joined.back().last) {
            joined.back().last = std::max(joined.back().last, run.last);
        } else {
            joined.push_back(run);
        }
    }
    return joined;
}

// Adds, with the sign of inclusion–exclusion, the frames of `common` (held by a set of stepped
// ranges) that no run holds, and goes on with each later stepped range added to the set.
void add_common_frames(const std::vector<FrameRange>& stepped, std::size_t next,
                       const FrameRange& common, int sign, const std::vector<FrameRange>& runs,
                       Wide& total) {
    Wide outside_runs = frames_in(common);
    for (const FrameRange& run : runs) {
        if (const auto inside = common_frames(common, run)) {
            outside_runs -= frames_in(*inside);
        }
    }
    total += sign * outside_runs;
    for (std::size_t other = next; other < stepped.size(); ++other) {
        if (const auto narrower = common_frames(common, stepped[other])) {
            add_common_frames(stepped, other + 1, *narrower, -sign, runs, total);
        }
    }
}

}  // namespace

std::optional<std::string> parse_frames(const std::string& argument, FrameRange& range) {
    const std::string quoted = "\"" + argument + "\"";
    const std::string_view text = argument;
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        const auto frame = parse_whole_number<std::int64_t>(text);
        if (!frame) {
            return "not a frame number or range A..B[:STEP]: " + quoted;
        }
        range = {*frame, *frame, 1};
        return std::nullopt;
    }
    const std::size_t colon = text.find(':', dots);
    const auto first = parse_whole_number<std::int64_t>(text.substr(0, dots));
    const auto last = parse_whole_number<std::int64_t>(
        text.substr(dots + 2, colon == std::string_view::npos ? colon : colon - dots - 2));
    const auto step = colon == std::string_view::npos
                          ? std::optional<std::int64_t>(1)
                          : parse_whole_number<std::int64_t>(text.substr(colon + 1));
    if (!first || !last || !step) {
        return "not a frame number or range A..B[:STEP]: " + quoted;
    }
    if (*last < *first) {
        return "range " + quoted + " ends before it starts";
    }
    if (*step < 1) {
        return "range " + quoted + " needs a STEP of 1 or more";
    }
    range = {*first, *last, *step};
    return std::nullopt;
}

std::optional<std::int64_t> next_frame(const std::vector<FrameRange>& ranges, std::int64_t after) {
    std::optional<std::int64_t> next;
    for (const FrameRange& range : ranges) {
        std::int64_t candidate = range.first;
        if (after >= range.first) {
            // Steps are counted so that nothing past `last` is ever formed.
            const std::int64_t steps_done = (after - range.first) / range.step;
            if (steps_done >= (range.last - range.first) / range.step) {
                continue;
            }
            candidate = range.first + (steps_done + 1) * range.step;
        }
        if (!next || candidate < *next) {
            next = candidate;
        }
    }
    return next;
}

std::uint64_t count_frames(const std::vector<FrameRange>& ranges) {
    std::vector<FrameRange> runs;
    std::vector<FrameRange> stepped;
    for (const FrameRange& range : ranges) {
        const FrameRange frames = held(range);
        if (frames.first == frames.last || frames.step == 1) {
            runs.push_back({frames.first, frames.last, 1});
        } else {
            stepped.push_back(frames);
        }
    }
    runs = joined_runs(runs);
    Wide total = 0;
    for (const FrameRange& run : runs) {
        total += frames_in(run);
    }
    for (std::size_t first = 0; first < stepped.size(); ++first) {
        add_common_frames(stepped, first + 1, stepped[first], 1, runs, total);
    }
    return static_cast<std::uint64_t>(total);
}

std::optional<std::string> consecutive_frames(const std::vector<FrameRange>& ranges,
                                              FrameRange& run) {
    std::vector<FrameRange> runs;
    for (const FrameRange& range : ranges) {
        const FrameRange frames = held(range);
        if (frames.first != frames.last && frames.step != 1) {
            return "--music wants consecutive frames, not a STEP of " + std::to_string(range.step);
        }
        runs.push_back({frames.first, frames.last, 1});
    }
    runs = joined_runs(runs);
    if (runs.size() > 1) {
        return "--music wants consecutive frames, but frame " + std::to_string(runs[0].last + 1) +
               " is not asked for";
    }
    run = runs.front();
    return std::nullopt;
}
