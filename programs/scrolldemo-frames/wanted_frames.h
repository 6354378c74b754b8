#pragma once

// The demo run on a headless Screen as far as the last frame asked for, each frame asked for
// handed on as it is drawn, with the progress line on a terminal.

#include <cstdint>
#include <functional>

#include "platform/graphics/screen.h"
#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_options.h"

// Where the frames asked for go: `write` takes one (false ends the run), `written` tells how
// many are written, `finish` waits for the last and says whether all went well.
struct FrameSink {
    std::function<bool(std::int64_t frame, Screen& screen)> write;
    std::function<std::int64_t()> written;
    std::function<Result<>()> finish;
};

// Runs the demo up to the last of options.frames, hands each of them to the sink, and returns
// what its finish returns. A picture that cannot be drawn gets one line; the frames go on
// without it.
Result<> render_wanted_frames(const FrameOptions& options, const FrameSink& sink);
