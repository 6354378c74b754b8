#pragma once

// A song rendered by libopenmpt alone, with no audio output: recordings render into memory what
// the audio device plays.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/files/failure.h"

struct openmpt_module;

// Stereo: every sample frame is a left and a right sample.
inline constexpr int song_channels = 2;
// libopenmpt renders well only within this range of rates, in Hz.
inline constexpr int lowest_song_rate = 8000;
inline constexpr int highest_song_rate = 192000;

// The master gain of `volume` (0 silent .. 255 the module's own level, linear in amplitude;
// values outside are clamped), in the millibels libopenmpt takes.
std::int32_t master_gain_millibel(int volume);

// Sets the module's master gain to master_gain_millibel(volume).
void set_song_volume(openmpt_module* module, int volume);

struct ModuleCloser {
    void operator()(openmpt_module* module) const;
};
using RenderedSong = std::unique_ptr<openmpt_module, ModuleCloser>;

// The module in `file_name`, repeating for ever at its own level, or the failure saying why
// not, as the desktop demo words it ("cannot open: No such file or directory", "not a tracker
// module"); the failure names no subject.
Result<RenderedSong> load_rendered_song(const char* file_name);

// The next samples.size() / song_channels sample frames at `rate` Hz, interleaved left, right,
// as 16-bit values; silence past the song's end. The same calls give the same samples on every
// run.
void render_song(openmpt_module* module, int rate, std::span<std::int16_t> samples);
