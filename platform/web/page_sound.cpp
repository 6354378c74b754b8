// The demo's music on a web page: the page's module player (chiptune3, libopenmpt in an
// AudioWorklet) decodes and mixes it at the browser's own rate. The browser starts audio only
// after a user gesture; the page resumes it on the first key or click. The song's file is read
// here, from the files preloaded with the program, and handed to the player whole; a file that
// is no module is found out only by the player, which then stays silent.

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/sound/module_file.h"
#include "platform/sound/sound.h"

struct Song {
    int player_id = 0;  // the page's handle of the song's bytes
};

namespace {

bool output_open = false;

// clang-format off
EM_JS(void, page_music_open, (), {
    kurvolinoPage.music.open();
});

EM_JS(int, page_music_add_song, (const unsigned char* bytes, int size), {
    return kurvolinoPage.music.addSong(HEAPU8.slice(bytes, bytes + size).buffer);
});

EM_JS(void, page_music_set_gain, (int song, double gain), {
    kurvolinoPage.music.setGain(song, gain);
});

EM_JS(void, page_music_play, (int song), {
    kurvolinoPage.music.play(song);
});

EM_JS(void, page_music_stop, (int song), {
    kurvolinoPage.music.stop(song);
});

EM_JS(void, page_music_remove_song, (int song), {
    kurvolinoPage.music.removeSong(song);
});

EM_JS(void, page_music_close, (), {
    kurvolinoPage.music.close();
});
// clang-format on

}  // namespace

// The browser picks the mixing rate; `mixing_rate` and `channels` are not looked at.
bool sound_init(int /*mixing_rate*/, int /*channels*/, unsigned /*flags*/) {
    sound_close();
    page_music_open();
    output_open = true;
    return true;
}

Song* music_load_song(const char* file_name, Failure* failure) {
    Failure why{{}, {}, "no file name"};
    const std::vector<unsigned char> bytes =
        file_name != nullptr ? read_module_file(file_name, why) : std::vector<unsigned char>{};
    if (failure != nullptr) {
        *failure = bytes.empty() ? why : Failure{};
    }
    if (bytes.empty()) {
        return nullptr;
    }
    return new Song{page_music_add_song(bytes.data(), static_cast<int>(bytes.size()))};
}

void music_set_master_volume(Song* song, int volume) {
    if (song == nullptr) {
        return;
    }
    page_music_set_gain(song->player_id, std::clamp(volume, 0, 255) / 255.0);
}

void music_play_song(Song* song) {
    if (song == nullptr) {
        return;
    }
    page_music_play(song->player_id);
}

void music_stop_song(Song* song) {
    if (song == nullptr) {
        return;
    }
    page_music_stop(song->player_id);
}

void music_free_song(Song* song) {
    if (song == nullptr) {
        return;
    }
    music_stop_song(song);
    page_music_remove_song(song->player_id);
    delete song;
}

void sound_close() {
    if (!output_open) {
        return;
    }
    page_music_close();
    output_open = false;
}
