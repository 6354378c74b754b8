#pragma once

// Where the demo's music plays, as a host hands it to a run: the desktop's audio device
// (sound.h) or the page's module player (platform/web/page_sound.h). Only this header; a program
// that plays nothing links no sound library.

#include "platform/result/result.h"

struct Song;  // each output's own handle of a loaded module

// An open sound output. Every call is safe with a null song. Destroying it shuts the output
// down, and no audio thread remains; free every song before.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // Loads a module by its file name, or says why not (missing, unreadable, too large, no
    // module), naming no subject.
    virtual Result<Song*> load_song(const char* file_name) = 0;
    // 0 (silent) .. 255 (the module's own level); values outside are clamped.
    virtual void set_master_volume(Song* song, int volume) = 0;
    // Starts the song from its beginning in place of any other; it repeats until stopped.
    virtual void play_song(Song* song) = 0;
    // Silences the song if it is the one playing.
    virtual void stop_song(Song* song) = 0;
    // Stops the song and releases it; the handle is invalid afterwards.
    virtual void free_song(Song* song) = 0;
};
