#pragma once

// --out: the frames asked for as files in a folder, frame-NNNNNN.png or .raw, encoded and
// written on every core while the next ones are drawn.

#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_options.h"

// Fails with the lowest frame whose file could not be written; the frames after it are not.
Result<> save_frames(const FrameOptions& options);
