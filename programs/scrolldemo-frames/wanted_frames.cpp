#include "programs/scrolldemo-frames/wanted_frames.h"

#include <algorithm>
#include <optional>
#include <string>

#include "demo/headless_host.h"
#include "programs/scrolldemo-frames/progress_line.h"

namespace {

// A picture cut short still shows the rows read in full.
void report_refused_picture(DemoAsset, const char* file_name, const Failure& failure) {
    report_refused_asset(file_name, failure,
                         failure.reason == "truncated pixel data"
                             ? "the frames show the part of it that could be read"
                             : "the frames are drawn without it");
}

// Frames written of all; while the run is still on its way to the first frame asked for, the
// frame it is at. Either fits an 80-column terminal beside the rest of the line.
std::string progress_done(std::int64_t frame, std::int64_t first_wanted, std::int64_t written,
                          std::uint64_t total) {
    if (written == 0 && frame < first_wanted) {
        return "at frame " + std::to_string(frame) + " of " + std::to_string(first_wanted);
    }
    return std::to_string(written) + " of " + std::to_string(total) + " frames";
}

}  // namespace

Result<> render_wanted_frames(const FrameOptions& options, const FrameSink& sink) {
    ProgressLine progress = progress_line_on_terminal();
    const std::vector<FrameRange> ranges = merge_frame_ranges(options.frames);
    const std::uint64_t total = progress.shown ? count_frames(ranges) : 0;
    // The rate counts from the first frame, not from the count.
    progress.start = ProgressLine::Clock::now();
    std::optional<std::int64_t> wanted = next_frame(ranges, -1);
    const std::int64_t first_wanted = *wanted;
    std::int64_t last_wanted = first_wanted;
    for (const FrameRange& range : ranges) {
        last_wanted = std::max(last_wanted, range.last);
    }
    std::int64_t last_drawn = 0;
    const auto draw_line = [&](bool finished) {
        draw_progress(
            progress,
            [&] { return progress_done(last_drawn, first_wanted, sink.written(), total); },
            last_drawn + 1, last_wanted - last_drawn, finished);
    };
    run_headless_demo(
        options.seed,
        [&](std::int64_t frame, Screen& screen) {
            last_drawn = frame;
            if (frame == *wanted) {
                if (!sink.write(frame, screen)) {
                    return false;
                }
                wanted = next_frame(ranges, frame);
            }
            draw_line(false);
            return wanted.has_value();
        },
        report_refused_picture);
    Result<> finished = sink.finish();
    draw_line(true);
    return finished;
}
