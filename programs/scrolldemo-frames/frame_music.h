#pragma once

// The demo's music for a run of frames, as a WAV file. Frame n is shown from n / fps seconds
// on, so frames first..last hold the sound from first / fps to (last + 1) / fps, each end
// rounded to the nearest sample (halves up): consecutive runs join without a gap or overlap.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_ranges.h"

struct openmpt_module;

// Sample frames first..end - 1 (at `rate` a second, each a left and a right sample).
struct SampleSpan {
    std::int64_t first = 0;
    std::int64_t end = 0;
};

// The samples that the frames of `run` (step 1, up to last_frame_in_32_bits) hold, or none when
// they are more than a 16-bit stereo WAV file holds (4 GiB of samples).
std::optional<SampleSpan> frame_samples(const FrameRange& run, int fps, int rate);

// Writes `span` of the song as 16-bit stereo PCM WAV at `rate`, rendered from the song's start
// with what lies before the span dropped, so that the samples are the same for every span that
// holds them. The song must be fresh, at its start. `rendered` hears, after every block, the
// sample frames rendered so far.
Result<> write_music_wav(const std::string& file_name, openmpt_module* song, SampleSpan span,
                         int rate, const std::function<void(std::int64_t rendered)>& rendered);
