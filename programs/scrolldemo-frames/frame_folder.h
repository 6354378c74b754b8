#pragma once

// --out: the frames asked for as files in a folder, frame-NNNNNN.png or .raw, encoded and
// written on every core while the next ones are drawn.

#include <string>
#include <vector>

#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_options.h"

// The files of the wanted frames that are already in the --out folder (none without one).
std::vector<std::string> existing_frame_files(const FrameOptions& options);

// Fails with the lowest frame whose file could not be written; the frames after it are not.
Result<> save_frames(const FrameOptions& options);
