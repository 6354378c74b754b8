/*
 * Redraws one status line in place on standard error; progress_line_on_terminal decides once
 * whether it is shown, and draw_progress keeps its pace in the same ProgressLine.
 */
#include "programs/scrolldemo-frames/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "programs/scrolldemo-frames/frame_options.h"

namespace {

constexpr auto redraw_interval = std::chrono::milliseconds(100);

}  // namespace

ProgressLine progress_line_on_terminal() {
    ProgressLine line;
    line.shown = ::isatty(STDERR_FILENO) != 0;
    return line;
}

void draw_progress(ProgressLine& line, const std::function<std::string()>& done,
                   std::int64_t frames_run, std::int64_t frames_to_run, bool finished) {
    const ProgressLine::Clock::time_point now = ProgressLine::Clock::now();
    // A finished call skips the interval, so the last counts are drawn even right after another
    // drawing.
    if (!line.shown || (!finished && now - line.drawn < redraw_interval)) {
        return;
    }
    line.drawn = now;
    const double seconds = std::chrono::duration<double>(now - line.start).count();
    const double rate = seconds > 0 ? static_cast<double>(frames_run) / seconds : 0;
    // 300 frames in 2 s make 150 a second, so 900 still ahead give 6 s; with no rate yet it is 0.
    const long long left =
        rate > 0 ? static_cast<long long>(static_cast<double>(frames_to_run) / rate) : 0;
    // The erase after the text clears what a longer earlier line left behind.
    std::fprintf(stderr, "\r%s: %s, %.0f frames/s, %s left\033[K%s", frame_program().name,
                 done().c_str(), rate, time_left_text(left).c_str(), finished ? "\n" : "");
}
