#pragma once

// The progress line on a terminal's standard error: what is done, the frames run a second and
// the time left, redrawn in place at most ten times a second. Nothing elsewhere.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct ProgressLine {
    using Clock = std::chrono::steady_clock;
    bool shown = false;  // standard error is a terminal
    Clock::time_point start = Clock::now();
    Clock::time_point drawn = Clock::now();
};

// `seconds` as the line shows the time left: M:SS, or H:MM:SS from an hour on.
inline std::string time_left_text(long long seconds) {
    char text[32];
    if (seconds < 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    }
    return text;
}

// A line on a terminal's standard error when there is one, else a line never drawn.
ProgressLine progress_line_on_terminal();

// Draws "scrolldemo-frames: DONE, R frames/s, T left", with DONE from `done`, R from
// `frames_run` since the line began and the time left T, in time_left_text, from the
// `frames_to_run` still ahead.
// Not within 0.1 s of the last drawing unless `finished`, which ends the line.
void draw_progress(ProgressLine& line, const std::function<std::string()>& done,
                   std::int64_t frames_run, std::int64_t frames_to_run, bool finished);
