#pragma once

#include <chrono>
#include <cstdint>

#include "platform/window/window_options.h"

// When wait_retrace lets the demo's next frame begin.
//
// At the display's own pace (display_frame_rate) every frame waits for the next vertical blank,
// or, where the blank cannot be detected, sleeps one refresh period (retrace_sleep).
//
// At N frames a second, frame k is due k/N seconds after the first and is shown at the first
// blank at or after that time, counted in the display's blanks at its refresh rate: at 60 frames
// a second a 60 Hz display shows a frame at every blank, a 144 Hz one at blanks 0, 3, 5, 8, 10,
// ... Where the blank cannot be detected, the wait sleeps until that time, measured from the
// first frame so that the sleeps' lateness never adds up. Where N is above the refresh rate,
// the frames due at one blank go one after another without a wait.
//
// A frame that comes after its blank has begun, or after its time, goes at once. One that comes
// a refresh period later than that (without a blank: a frame period after its time) goes at
// once too, and the frames after it keep their pace from it: the demo never hurries to make up
// time lost to a busy machine.
class FramePace {
public:
    using Clock = std::chrono::steady_clock;

    // `frames_per_second`: display_frame_rate or 1 and more; `refresh_rate_hz`: the
    // display's, 0 where it does not tell.
    FramePace(int frames_per_second, int refresh_rate_hz);

    // Where presents wait for the blank: the number of the blank at which the next frame is to
    // be shown, `latest_blank` being the number of the one begun last; one not after it means
    // at once. Blanks are numbered by the caller, one more for each refresh period.
    std::uint64_t next_frame_blank(std::uint64_t latest_blank);

    // Where they do not: the time at which the next frame is to begin, given `now`.
    Clock::time_point next_frame_time(Clock::time_point now);

private:
    enum class Kind { none, blanks, sleeps };

    void start_at_blank(std::uint64_t blank);
    void start_at_time(Clock::time_point time);
    // Counts one frame more; true after a whole second's frames, counted again from 0 so that
    // the numbers stay small, the first frame then being a second later.
    bool count_frame();

    int frames_per_second_;
    int refresh_rate_hz_;
    Kind kind_ = Kind::none;  // what the frames were paced by so far
    // The frame that the next one's time is counted from, and the frames since.
    std::uint64_t first_blank_ = 0;
    Clock::time_point first_time_{};
    std::int64_t frames_since_first_ = 0;
};
