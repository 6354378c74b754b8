#pragma once

// The demo's music on the desktop: a tracker module decoded and mixed by libopenmpt, played
// through an SDL audio device on the device's own thread. Nothing is printed. The sound library
// also holds sound_output.h (the seam a host hands the demo, which this opens), song_render.h
// (the song rendered by libopenmpt alone, for recordings) and module_file.h (the music file's
// reader); it uses the result library's Result, the files library's opener, libopenmpt and, here
// only, SDL's audio.

#include <memory>

#include "platform/result/result.h"
#include "platform/sound/sound_output.h"

// Opens an audio device at `mixing_rate` Hz (8000 to 192000), stereo, as a host's
// SoundOutput; SDL converts when the hardware runs at another rate. Call its functions from one
// thread; only the device's thread runs beside it. Fails with SDL's reason when no device
// opened ("cannot open a sound device: …").
Result<std::unique_ptr<SoundOutput>> open_sound_output(int mixing_rate);

// Whether the music file would play, for a run that opened no audio device: the failure that
// loading the song would give (a missing file, no tracker module), so that it can be told
// beside the device's, or nothing.
Result<> check_song_file(const char* file_name);
