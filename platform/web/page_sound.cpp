// The demo's music on a web page: the page's module player (chiptune3, libopenmpt in an
// AudioWorklet) decodes and mixes it at the browser's own rate. The browser starts audio only
// after a user gesture; the page resumes it on the first key or click. The song's file is read
// here, from the files preloaded with the program, and handed to the player whole; a file that
// is no module is found out only by the player, which then stays silent.

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/sound/module_file.h"
#include "platform/web/page_sound.h"

struct Song {
    int player_id = 0;  // the page's handle of the song's bytes
};

namespace {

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

// The page's player behind the seam a host hands to the demo.
class PageOutput final : public SoundOutput {
public:
    PageOutput() { page_music_open(); }
    ~PageOutput() override { page_music_close(); }
    PageOutput(const PageOutput&) = delete;
    PageOutput& operator=(const PageOutput&) = delete;

    Result<Song*> load_song(const char* file_name) override {
        if (file_name == nullptr) {
            return Failure{{}, {}, "no file name"};
        }
        const Result<std::vector<unsigned char>> bytes = read_module_file(file_name);
        if (!bytes) {
            return bytes.failure();
        }
        return new Song{page_music_add_song(bytes->data(), static_cast<int>(bytes->size()))};
    }

    void set_master_volume(Song* song, int volume) override {
        if (song == nullptr) {
            return;
        }
        page_music_set_gain(song->player_id, std::clamp(volume, 0, 255) / 255.0);
    }

    void play_song(Song* song) override {
        if (song == nullptr) {
            return;
        }
        page_music_play(song->player_id);
    }

    void stop_song(Song* song) override {
        if (song == nullptr) {
            return;
        }
        page_music_stop(song->player_id);
    }

    void free_song(Song* song) override {
        if (song == nullptr) {
            return;
        }
        stop_song(song);
        page_music_remove_song(song->player_id);
        delete song;
    }
};

}  // namespace

Result<std::unique_ptr<SoundOutput>> open_page_sound(int /*mixing_rate*/) {
    return std::unique_ptr<SoundOutput>(std::make_unique<PageOutput>());
}
