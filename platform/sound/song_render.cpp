#include "platform/sound/song_render.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/sound/module_file.h"

namespace {

// −1000 dB: the linear factor is below the smallest float, so every sample comes out 0.
constexpr std::int32_t silent_millibel = -100000;
// libopenmpt's count for "repeat for ever".
constexpr std::int32_t repeat_for_ever = -1;
// Sample frames rendered at a time; the song's state carries across calls.
constexpr std::size_t chunk_frames = 4096;

// Float samples as 16-bit ones, rounded and clipped; unlike libopenmpt's own 16-bit output
// this adds no dither, whose noise would differ from run to run.
std::int16_t to_16_bit(float sample) {
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lround(scaled));
}

}  // namespace

std::int32_t master_gain_millibel(int volume) {
    if (volume <= 0) {
        return silent_millibel;
    }
    if (volume >= 255) {
        return 0;
    }
    return static_cast<std::int32_t>(std::lround(2000.0 * std::log10(volume / 255.0)));
}

void set_song_volume(openmpt_module* module, int volume) {
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    master_gain_millibel(volume));
}

void ModuleCloser::operator()(openmpt_module* module) const {
    openmpt_module_destroy(module);
}

Result<RenderedSong> load_rendered_song(const char* file_name) {
    const Result<std::vector<unsigned char>> bytes = read_module_file(file_name);
    if (!bytes) {
        return bytes.failure();
    }
    RenderedSong song(openmpt_module_create_from_memory2(
        bytes->data(), bytes->size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr));
    if (!song) {
        return Failure{{}, {}, "not a tracker module"};
    }
    openmpt_module_set_repeat_count(song.get(), repeat_for_ever);
    return song;
}

void render_song(openmpt_module* module, int rate, std::span<std::int16_t> samples) {
    std::vector<float> mixed(chunk_frames * song_channels);
    while (samples.size() >= song_channels) {
        const std::size_t frames = std::min(chunk_frames, samples.size() / song_channels);
        const std::size_t rendered =
            openmpt_module_read_interleaved_float_stereo(module, rate, frames, mixed.data());
        std::fill(mixed.begin() + rendered * song_channels, mixed.end(), 0.0f);
        std::transform(mixed.begin(), mixed.begin() + frames * song_channels, samples.begin(),
                       to_16_bit);
        samples = samples.subspan(frames * song_channels);
    }
}
