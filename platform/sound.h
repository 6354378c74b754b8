#pragma once

// The demo's music: a tracker module decoded and mixed by libopenmpt, played through an SDL
// audio device on the device's own thread. Every call is safe with a null song and when no
// device could be opened; the demo then runs the same, only silent.

struct Song;

// Opens sound output at `mixing_rate` Hz, stereo. `channels` is the most software channels
// the mixer may use; `flags` must be 0. Returns whether a device opened.
bool sound_init(int mixing_rate, int channels, unsigned flags);

// Loads a module by its file name; null when the file is missing, unreadable or no module.
Song* music_load_song(const char* file_name);

// 0 (silent) .. 255 (the module's own level).
void music_set_master_volume(Song* song, int volume);

// Starts playback, which loops for as long as the song is not stopped.
void music_play_song(Song* song);
void music_stop_song(Song* song);
void music_free_song(Song* song);

// Shuts sound output down; afterwards no audio thread remains.
void sound_close();
