#include "platform/window/frame_pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using Clock = FramePace::Clock;

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

// A fake display whose blank j begins at j / refresh_rate_hz seconds of a fake clock, and a demo
// whose frame k takes drawing[k] (none where the list ends) after its wait. Returns the blank
// each frame began at, its wait ended at once or at the blank it waited for.
std::vector<std::uint64_t> blanks_begun_at(int frames_per_second, int refresh_rate_hz, int frames,
                                           const std::vector<nanoseconds>& drawing = {}) {
    FramePace pace(frames_per_second, refresh_rate_hz);
    const auto latest_blank = [&](nanoseconds time) {
        return static_cast<std::uint64_t>(time.count() * refresh_rate_hz / nanoseconds_per_second);
    };
    nanoseconds now{0};
    std::vector<std::uint64_t> begun;
    for (int frame = 0; frame < frames; ++frame) {
        const std::uint64_t blank = pace.next_frame_blank(latest_blank(now));
        if (blank > latest_blank(now)) {
            now = nanoseconds(
                (static_cast<std::int64_t>(blank) * nanoseconds_per_second + refresh_rate_hz - 1) /
                refresh_rate_hz);
        }
        begun.push_back(latest_blank(now));
        if (static_cast<std::size_t>(frame) < drawing.size()) {
            now += drawing[static_cast<std::size_t>(frame)];
        }
    }
    return begun;
}

// The same where no blank can be detected: each wait sleeps until the time it is given, and
// wakes `oversleep` late, as a busy system's sleeps do. Returns the time each frame was given
// (now for one given a time gone by), from the first frame's on.
std::vector<nanoseconds> times_begun_at(int frames_per_second, int frames,
                                        const std::vector<nanoseconds>& drawing = {},
                                        nanoseconds oversleep = 0ns) {
    FramePace pace(frames_per_second, 0);
    const Clock::time_point start = Clock::time_point() + 1000s;
    Clock::time_point now = start;
    std::vector<nanoseconds> begun;
    for (int frame = 0; frame < frames; ++frame) {
        const Clock::time_point frame_time = std::max(pace.next_frame_time(now), now);
        begun.push_back(frame_time - start);
        if (frame_time > now) {
            now = frame_time + oversleep;
        }
        if (static_cast<std::size_t>(frame) < drawing.size()) {
            now += drawing[static_cast<std::size_t>(frame)];
        }
    }
    return begun;
}

std::vector<std::uint64_t> counted_from_first(std::vector<std::uint64_t> blanks) {
    const std::uint64_t first = blanks.front();
    for (std::uint64_t& blank : blanks) {
        blank -= first;
    }
    return blanks;
}

// On every display the frames of ten seconds at 60 a second (or 120) begin each at the first
// blank at or after its time, k/F seconds after the first; the last begins at ten seconds
// exactly. Without a blank they begin at their times to the nanosecond, however late the
// sleeps wake.
TEST(FramePace, EachFrameAtTheFirstBlankAtOrAfterItsTime) {
    const struct {
        int frames_per_second;
        int refresh_rate_hz;  // 0: no blank to be seen
        std::vector<std::uint64_t> first_blanks;
    } cases[] = {
        {60, 60, {0, 1, 2, 3, 4, 5}},
        {60, 75, {0, 2, 3, 4, 5, 7, 8, 9, 10}},
        {60, 120, {0, 2, 4, 6}},
        {60, 144, {0, 3, 5, 8, 10, 12, 15}},
        {60, 240, {0, 4, 8, 12}},
        {120, 60, {0, 1, 1, 2, 2, 3}},  // two frames to a blank, the second without a wait
        {60, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames_per_second) + " frames a second at " +
                     std::to_string(c.refresh_rate_hz) + " Hz");
        const int frames = 10 * c.frames_per_second + 1;
        if (c.refresh_rate_hz == 0) {
            const std::vector<nanoseconds> begun =
                times_begun_at(c.frames_per_second, frames, {}, 900us);
            EXPECT_EQ(begun[1] - begun[0], nanoseconds(16'666'666));
            EXPECT_EQ(begun.back() - begun.front(), 10s);
            continue;
        }
        const std::vector<std::uint64_t> begun =
            counted_from_first(blanks_begun_at(c.frames_per_second, c.refresh_rate_hz, frames));
        EXPECT_EQ(std::vector<std::uint64_t>(begun.begin(), begun.begin() + c.first_blanks.size()),
                  c.first_blanks);
        const auto rate = static_cast<std::uint64_t>(c.refresh_rate_hz);
        const auto fps = static_cast<std::uint64_t>(c.frames_per_second);
        for (std::uint64_t frame = 0; frame < begun.size(); ++frame) {
            // Blank j begins at j / R seconds, frame k's time is k / F seconds.
            ASSERT_GE(begun[frame] * fps, frame * rate) << "frame " << frame;
            ASSERT_TRUE(begun[frame] == 0 || (begun[frame] - 1) * fps < frame * rate)
                << "frame " << frame << " waited past blank " << begun[frame] - 1;
        }
        EXPECT_EQ(begun.back(), 10 * rate);
    }
}

// A frame that misses its blank goes at once; one that misses it by more than a refresh
// period does too, and the frames after it keep their pace from it rather than hurry.
TEST(FramePace, ALateFrameGoesAtOnceAndNeverHurriesTheNext) {
    const struct {
        const char* what;
        int frames_per_second;
        int refresh_rate_hz;
        std::vector<nanoseconds> drawing;
        std::vector<std::uint64_t> blanks;
    } cases[] = {
        {"on time", 60, 60, {}, {1, 2, 3, 4, 5, 6}},
        {"a frame drawn in 1.2 periods", 60, 60, {0ns, 20ms}, {1, 2, 3, 4, 5, 6}},
        {"one drawn in 2.4", 60, 60, {0ns, 40ms}, {1, 2, 4, 5, 6, 7}},
        {"one drawn in 3.6 at 144 Hz", 60, 144, {0ns, 25ms}, {1, 4, 7, 10, 12, 15}},
        {"the display's pace waits for the next",
         display_frame_rate,
         60,
         {0ns, 20ms},
         {1, 2, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(blanks_begun_at(c.frames_per_second, c.refresh_rate_hz, 6, c.drawing), c.blanks);
    }
}

// Without a blank: frames a frame period apart from the first; one that comes after its time
// goes at once, and one more than a period late keeps the pace from it. The display's pace
// sleeps a refresh period after each wait begins.
TEST(FramePace, WithoutABlankFramesKeepTheirTimesAndALateOneNeverHurriesTheNext) {
    const struct {
        const char* what;
        int frames_per_second;
        std::vector<nanoseconds> drawing;
        std::vector<nanoseconds> times;
    } cases[] = {
        {"on time", 50, {}, {0ms, 20ms, 40ms, 60ms, 80ms}},
        {"a frame drawn in 1.5 periods", 50, {0ms, 30ms}, {0ms, 20ms, 50ms, 60ms, 80ms}},
        {"one drawn in 2.5", 50, {0ms, 50ms}, {0ms, 20ms, 70ms, 90ms, 110ms}},
        {"the display's pace, 16 ms where it is unknown",
         display_frame_rate,
         {0ms, 30ms},
         {16ms, 32ms, 78ms, 94ms, 110ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(times_begun_at(c.frames_per_second, 5, c.drawing), c.times);
    }
}

}  // namespace
