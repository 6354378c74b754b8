#include "platform/sound/sound.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/sound/song_render.h"

struct Song {
    openmpt_module* module = nullptr;
};

namespace {

constexpr int output_channels = song_channels;
// 32 ms at 64000 Hz: short enough to start at once, long enough not to starve while the demo
// draws.
constexpr Uint16 buffer_frames = 2048;

// What the audio thread reads. `current` changes only under the device lock, which SDL also
// holds around every call of render().
struct Output {
    SDL_AudioDeviceID device = 0;  // 0 while no device is open
    int mixing_rate = 0;
    Song* current = nullptr;
};

Output output;

// Runs on the audio device's thread: the current song, or silence.
void render(void* user_data, Uint8* stream, int length) {
    const Output& state = *static_cast<const Output*>(user_data);
    float* samples = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * output_channels);
    std::size_t rendered = 0;
    if (state.current != nullptr) {
        rendered = openmpt_module_read_interleaved_float_stereo(state.current->module,
                                                                state.mixing_rate, frames, samples);
    }
    std::fill(samples + rendered * output_channels, samples + frames * output_channels, 0.0f);
}

// Holds the device lock, so that the audio thread is not inside render(); does nothing when
// no device is open.
class DeviceLock {
public:
    DeviceLock() {
        if (output.device != 0) {
            SDL_LockAudioDevice(output.device);
        }
    }
    ~DeviceLock() {
        if (output.device != 0) {
            SDL_UnlockAudioDevice(output.device);
        }
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
};

// alsa-lib's error handler, snd_lib_error_handler_t.
void ignore_alsa_error(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                       const char* /*format*/, ...) {}

// Where no sound card is there, alsa-lib prints lines of its own on stderr before SDL gives up,
// and SDL's reason says the same in one. This quiets alsa-lib where it is installed (nowhere on
// Windows); it stays loaded, never unloaded, so the handler holds when SDL loads it.
void quiet_alsa() {
    void* alsa = SDL_LoadObject("libasound.so.2");
    if (alsa == nullptr) {
        return;
    }
    using SetHandler = int (*)(decltype(&ignore_alsa_error));
    if (const auto set_handler =
            reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"))) {
        set_handler(ignore_alsa_error);
    }
}

Failure not_opened(std::string reason) {
    return {"open", "a sound device", std::move(reason)};
}

// The library's calls behind the seam a host hands to the demo.
class DeviceOutput final : public SoundOutput {
public:
    DeviceOutput() = default;
    ~DeviceOutput() override { sound_close(); }
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    Result<Song*> load_song(const char* file_name) override { return music_load_song(file_name); }
    void set_master_volume(Song* song, int volume) override {
        music_set_master_volume(song, volume);
    }
    void play_song(Song* song) override { music_play_song(song); }
    void stop_song(Song* song) override { music_stop_song(song); }
    void free_song(Song* song) override { music_free_song(song); }
};

}  // namespace

Result<> sound_init(int mixing_rate, int /*channels*/, unsigned /*flags*/) {
    sound_close();
    if (mixing_rate < lowest_song_rate || mixing_rate > highest_song_rate) {
        return not_opened("the mixing rate must be " + std::to_string(lowest_song_rate) + " to " +
                          std::to_string(highest_song_rate) + " Hz, not " +
                          std::to_string(mixing_rate));
    }
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return not_opened(SDL_GetError());
    }
    output.mixing_rate = mixing_rate;
    SDL_AudioSpec wanted{};
    wanted.freq = mixing_rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = output_channels;
    wanted.samples = buffer_frames;
    wanted.callback = render;
    wanted.userdata = &output;
    // No allowed changes: SDL converts to whatever the hardware takes, so the module is always
    // mixed at the rate asked for.
    output.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (output.device == 0) {
        Failure failure = not_opened(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return failure;
    }
    SDL_PauseAudioDevice(output.device, 0);
    return {};
}

Result<Song*> music_load_song(const char* file_name) {
    if (file_name == nullptr) {
        return Failure{{}, {}, "no file name"};
    }
    Result<RenderedSong> module = load_rendered_song(file_name);
    RETURN_IF_FAILED(module);
    return new Song{module->release()};
}

void music_set_master_volume(Song* song, int volume) {
    if (song == nullptr) {
        return;
    }
    const DeviceLock lock;
    openmpt_module_set_render_param(song->module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    master_gain_millibel(volume));
}

void music_play_song(Song* song) {
    if (song == nullptr) {
        return;
    }
    const DeviceLock lock;
    openmpt_module_set_position_order_row(song->module, 0, 0);
    output.current = song;
}

void music_stop_song(Song* song) {
    if (song == nullptr) {
        return;
    }
    const DeviceLock lock;
    if (output.current == song) {
        output.current = nullptr;
    }
}

void music_free_song(Song* song) {
    if (song == nullptr) {
        return;
    }
    music_stop_song(song);
    openmpt_module_destroy(song->module);
    delete song;
}

void sound_close() {
    if (output.device == 0) {
        return;
    }
    // Closing the device joins its thread.
    SDL_CloseAudioDevice(output.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    output = Output{};
}

Result<std::unique_ptr<SoundOutput>> open_sound_output(int mixing_rate, int channels,
                                                       unsigned flags) {
    RETURN_IF_FAILED(sound_init(mixing_rate, channels, flags));
    return std::unique_ptr<SoundOutput>(std::make_unique<DeviceOutput>());
}
