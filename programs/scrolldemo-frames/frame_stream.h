#pragma once

// --stream: the frames asked for, raw, one after another on standard output.

#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_options.h"

// Each frame as raw_frame_bytes gives it; a reader that closes the pipe ends the program by
// SIGPIPE (on Windows it is a failed write).
Result<> stream_frames(const FrameOptions& options);
