/*
 * Decides when each frame is due, either as a display blank number or as a clock time. Both ways
 * keep a starting point and a count of frames since it, and work out each due moment from those
 * two, so rounding never adds up. After one second's worth of frames the starting point moves on
 * by exactly a second and the count returns to zero. Falling behind, or changing from one way to
 * the other, starts a new schedule.
 */
#include "platform/window/frame_pace.h"

#include "platform/window/present_timing.h"

namespace {

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

// Multiplies before dividing to keep precision: 3/60 s gives exactly 50,000,000 ns, where three
// rounded sixtieths would give 49,999,998.
std::chrono::nanoseconds seconds_fraction(std::int64_t numerator, std::int64_t denominator) {
    return std::chrono::nanoseconds(numerator * nanoseconds_per_second / denominator);
}

}  // namespace

FramePace::FramePace(int frames_per_second, int refresh_rate_hz)
    : frames_per_second_(frames_per_second), refresh_rate_hz_(refresh_rate_hz) {}

std::uint64_t FramePace::next_frame_blank(std::uint64_t latest_blank) {
    // Without a refresh rate the blanks tell no time: a frame each, as at the display's pace.
    if (frames_per_second_ == display_frame_rate || refresh_rate_hz_ <= 0) {
        return latest_blank + 1;
    }
    if (kind_ != Kind::blanks) {
        kind_ = Kind::blanks;
        start_at_blank(latest_blank + 1);
    }
    // Frame k's time is k / F seconds on, R / F refresh periods a frame: blank ⌈k · R / F⌉.
    const auto blanks_per_second = static_cast<std::uint64_t>(refresh_rate_hz_);
    const auto frames_per_second = static_cast<std::uint64_t>(frames_per_second_);
    // Adding F - 1 makes the division round up. At 60 frames on 144 Hz, frames 0 to 5 fall on
    // blanks 0, 3, 5, 8, 10 and 12 after the first.
    std::uint64_t due =
        first_blank_ + (static_cast<std::uint64_t>(frames_since_first_) * blanks_per_second +
                        frames_per_second - 1) /
                           frames_per_second;
    // A late frame restarts the schedule here, so missed frames are not made up in a burst.
    if (due < latest_blank) {
        start_at_blank(latest_blank);
        due = latest_blank;
    }
    if (count_frame()) {
        first_blank_ += blanks_per_second;
    }
    return due;
}

FramePace::Clock::time_point FramePace::next_frame_time(Clock::time_point now) {
    if (frames_per_second_ == display_frame_rate) {
        return now + retrace_sleep(refresh_rate_hz_);
    }
    if (kind_ != Kind::sleeps) {
        kind_ = Kind::sleeps;
        start_at_time(now);
    }
    Clock::time_point due =
        first_time_ + std::chrono::duration_cast<Clock::duration>(
                          seconds_fraction(frames_since_first_, frames_per_second_));
    // Less than one frame late keeps the schedule, and later frames return to it; at 50 frames a
    // second, 20 ms or more restarts it.
    if (now - due >= seconds_fraction(1, frames_per_second_)) {
        start_at_time(now);
        due = now;
    }
    if (count_frame()) {
        first_time_ += std::chrono::seconds(1);
    }
    return due;
}

void FramePace::start_at_blank(std::uint64_t blank) {
    first_blank_ = blank;
    frames_since_first_ = 0;
}

void FramePace::start_at_time(Clock::time_point time) {
    first_time_ = time;
    frames_since_first_ = 0;
}

// True when a full second of frames has been counted; the caller must then advance its starting
// point, or the schedule would jump back.
bool FramePace::count_frame() {
    ++frames_since_first_;
    if (frames_since_first_ < frames_per_second_) {
        return false;
    }
    frames_since_first_ = 0;
    return true;
}
