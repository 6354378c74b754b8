#pragma once

// The demo's music: a tracker module decoded and mixed by libopenmpt, played through an SDL
// audio device on the device's own thread. Every call is safe with a null song and when no
// device could be opened; the demo then runs the same, only silent. Nothing is printed.
// Call these from one thread; only the audio device's thread runs beside it. The sound room
// also holds sound_output.h (the seam a host hands the demo), song_render.h (the song rendered by
// libopenmpt alone, with the demo's mix, for recordings) and module_file.h (the music file's
// reader); it uses the result room's Result, the files room's opener, libopenmpt and, here only,
// SDL's audio.

#include <memory>

#include "platform/result/result.h"
#include "platform/sound/sound_output.h"

// Opens sound output at `mixing_rate` Hz (8000 to 192000), stereo; SDL converts when the
// hardware runs at another rate. `channels` is unused: libopenmpt mixes every voice a module
// needs and offers no limit to set. `flags`: none are defined, pass 0. Fails with SDL's reason
// when no device opened ("cannot open a sound device: …"); an output already open is closed
// first.
Result<> sound_init(int mixing_rate, int channels, unsigned flags);

// Loads a module by its file name; fails when the file is missing, unreadable, larger than
// 64 MiB (refused before it is read) or no module, with a failure that names no subject. Needs
// no open output.
Result<Song*> music_load_song(const char* file_name);

// 0 (silent) .. 255 (the module's own level), linear in amplitude; values outside are clamped.
void music_set_master_volume(Song* song, int volume);

// Starts the song from its beginning in place of any other; it repeats for ever until stopped.
void music_play_song(Song* song);
// Silences the song if it is the one playing.
void music_stop_song(Song* song);
// Stops the song and releases it; the handle is invalid afterwards.
void music_free_song(Song* song);

// Shuts sound output down; afterwards no audio thread remains. Loaded songs stay valid.
void sound_close();

// The calls above as a host's SoundOutput: sound_init now, sound_close when it is destroyed.
// There is one device, so one such output at a time.
Result<std::unique_ptr<SoundOutput>> open_sound_output(int mixing_rate, int channels,
                                                       unsigned flags);
