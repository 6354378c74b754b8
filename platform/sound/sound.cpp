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
// Sample frames a callback fills: a few tens of ms at the usual rates, short enough to start at
// once, long enough not to starve while the program draws.
constexpr Uint16 buffer_frames = 2048;

// What the audio thread reads. `current` changes only under the device lock, which SDL also
// holds around every call of render().
struct Playing {
    int mixing_rate = 0;
    Song* current = nullptr;
};

// Runs on the audio device's thread: the current song, or silence.
void render(void* user_data, Uint8* stream, int length) {
    const Playing& playing = *static_cast<const Playing*>(user_data);
    float* samples = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(length) / (sizeof(float) * output_channels);
    std::size_t rendered = 0;
    if (playing.current != nullptr) {
        rendered = openmpt_module_read_interleaved_float_stereo(
            playing.current->module, playing.mixing_rate, frames, samples);
    }
    std::fill(samples + rendered * output_channels, samples + frames * output_channels, 0.0f);
}

// Holds the device lock, so that the audio thread is not inside render().
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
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

// An open audio device and the song it plays; closing the device joins its thread.
class DeviceOutput final : public SoundOutput {
public:
    DeviceOutput() = default;
    ~DeviceOutput() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    Result<> open(int mixing_rate) {
        if (mixing_rate < lowest_song_rate || mixing_rate > highest_song_rate) {
            return not_opened("the mixing rate must be " + std::to_string(lowest_song_rate) +
                              " to " + std::to_string(highest_song_rate) + " Hz, not " +
                              std::to_string(mixing_rate));
        }
        quiet_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return not_opened(SDL_GetError());
        }
        playing_.mixing_rate = mixing_rate;
        SDL_AudioSpec wanted{};
        wanted.freq = mixing_rate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = output_channels;
        wanted.samples = buffer_frames;
        wanted.callback = render;
        wanted.userdata = &playing_;
        // No allowed changes: SDL converts to whatever the hardware takes, so the module is
        // always mixed at the rate asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device_ == 0) {
            Failure failure = not_opened(SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return failure;
        }
        SDL_PauseAudioDevice(device_, 0);
        return {};
    }

    Result<Song*> load_song(const char* file_name) override {
        if (file_name == nullptr) {
            return Failure{{}, {}, "no file name"};
        }
        Result<RenderedSong> module = load_rendered_song(file_name);
        RETURN_IF_FAILED(module);
        return new Song{module->release()};
    }

    void set_master_volume(Song* song, int volume) override {
        if (song == nullptr) {
            return;
        }
        const DeviceLock lock(device_);
        set_song_volume(song->module, volume);
    }

    void play_song(Song* song) override {
        if (song == nullptr) {
            return;
        }
        const DeviceLock lock(device_);
        openmpt_module_set_position_order_row(song->module, 0, 0);
        playing_.current = song;
    }

    void stop_song(Song* song) override {
        if (song == nullptr) {
            return;
        }
        const DeviceLock lock(device_);
        if (playing_.current == song) {
            playing_.current = nullptr;
        }
    }

    void free_song(Song* song) override {
        if (song == nullptr) {
            return;
        }
        stop_song(song);
        openmpt_module_destroy(song->module);
        delete song;
    }

private:
    SDL_AudioDeviceID device_ = 0;  // 0 until open succeeds
    Playing playing_;
};

}  // namespace

Result<std::unique_ptr<SoundOutput>> open_sound_output(int mixing_rate) {
    auto output = std::make_unique<DeviceOutput>();
    RETURN_IF_FAILED(output->open(mixing_rate));
    return std::unique_ptr<SoundOutput>(std::move(output));
}

Result<> check_song_file(const char* file_name) {
    Result<RenderedSong> module = load_rendered_song(file_name);
    RETURN_IF_FAILED(module);
    return {};
}
