#pragma once

// --music: the song as the demo plays it for the frames asked for, as a WAV file.

#include <optional>

#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_music.h"
#include "programs/scrolldemo-frames/frame_options.h"

// The samples of the frames asked for, or why they have none: gaps, a step, or more than a WAV
// file holds (the failure is the whole line after the program's name).
Result<SampleSpan> music_span(const FrameOptions& options);

// Writes the song as the demo plays it for `span`; the exit status (1) when the song cannot be
// read or the file written, after its one line, or nothing.
std::optional<int> record_music(const FrameOptions& options, SampleSpan span);
