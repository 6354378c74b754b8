/*
 * Cuts the stretch of a song that belongs to a run of frames and writes it as a WAV file.
 * frame_samples turns the run into a span of samples and checks that it fits; write_music_wav
 * takes such a span, writes the header with its final sizes, then renders block by block and keeps
 * what lies inside the span.
 */
#include "programs/scrolldemo-frames/frame_music.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "demo/frame_state.h"
#include "platform/files/file_in_progress.h"
#include "platform/sound/song_render.h"

namespace {

constexpr int bytes_per_sample = 2;
constexpr int bytes_per_sample_frame = bytes_per_sample * song_channels;
// RIFF, size and WAVE take 12 bytes, the format chunk 8 + 16, the data chunk's head 8; wav_header
// must add up to this.
constexpr std::int64_t header_bytes = 44;
// RIFF counts its sizes in 32 bits, from byte 8 on.
constexpr std::int64_t largest_data_bytes =
    std::numeric_limits<std::uint32_t>::max() - (header_bytes - 8);
// Rendered from the start in blocks of this many sample frames, whatever the span, so that
// libopenmpt is called the same way for every span.
constexpr std::int64_t block_frames = 4096;

// Where frame `frame` starts, in samples: frame · rate / fps to the nearest, halves up. Formed
// in 64 bits, which hold it for every frame the demo draws at every rate.
static_assert(2 * (last_frame_in_32_bits + 1) * highest_song_rate <=
              std::numeric_limits<std::int64_t>::max() / 2);
// Adding fps, half of the divisor, rounds to the nearest: frame 5 at 1000 fps and rate 44100
// starts at 220.5, and 442000 / 2000 gives 221.
std::int64_t frame_start(std::int64_t frame, int fps, int rate) {
    return (2 * frame * rate + fps) / (2 * std::int64_t{fps});
}

// Takes exactly four characters, hence the space in "fmt ".
void put_text(std::vector<unsigned char>& bytes, const char* text) {
    bytes.insert(bytes.end(), text, text + 4);
}

// Lowest byte first: 48000 (0xBB80) in 4 bytes becomes 80 BB 00 00. A size above 4 would shift
// past the value's width.
void put_little_endian(std::vector<unsigned char>& bytes, std::uint32_t value, int size) {
    for (int byte = 0; byte < size; ++byte) {
        bytes.push_back(static_cast<unsigned char>(value >> (8 * byte)));
    }
}

std::vector<unsigned char> wav_header(std::uint32_t data_bytes, int rate) {
    std::vector<unsigned char> header;
    put_text(header, "RIFF");
    put_little_endian(header, static_cast<std::uint32_t>(header_bytes - 8) + data_bytes, 4);
    put_text(header, "WAVE");
    put_text(header, "fmt ");
    put_little_endian(header, 16, 4);  // size of the format chunk
    put_little_endian(header, 1, 2);   // PCM
    put_little_endian(header, song_channels, 2);
    put_little_endian(header, static_cast<std::uint32_t>(rate), 4);
    put_little_endian(header, static_cast<std::uint32_t>(rate * bytes_per_sample_frame), 4);
    put_little_endian(header, bytes_per_sample_frame, 2);
    put_little_endian(header, bytes_per_sample * 8, 2);
    put_text(header, "data");
    put_little_endian(header, data_bytes, 4);
    return header;
}

void put_samples(std::vector<unsigned char>& bytes, std::span<const std::int16_t> samples) {
    for (const std::int16_t sample : samples) {
        put_little_endian(bytes, static_cast<std::uint16_t>(sample), bytes_per_sample);
    }
}

}  // namespace

std::optional<SampleSpan> frame_samples(const FrameRange& run, int fps, int rate) {
    const SampleSpan span{frame_start(run.first, fps, rate), frame_start(run.last + 1, fps, rate)};
    // Checked in 64 bits, because write_music_wav narrows the same product to 32 bits unchecked.
    // At rate 48000 the limit is about 6.2 hours.
    if ((span.end - span.first) * bytes_per_sample_frame > largest_data_bytes) {
        return std::nullopt;
    }
    return span;
}

Result<> write_music_wav(const std::string& file_name, openmpt_module* song, SampleSpan span,
                         int rate, const std::function<void(std::int64_t rendered)>& rendered) {
    FileInProgress file(file_name);
    RETURN_IF_FAILED(file.status());
    const auto data_bytes =
        static_cast<std::uint32_t>((span.end - span.first) * bytes_per_sample_frame);
    RETURN_IF_FAILED(file.write(wav_header(data_bytes, rate)));
    std::vector<std::int16_t> block(static_cast<std::size_t>(block_frames * song_channels));
    std::vector<unsigned char> bytes;
    for (std::int64_t block_start = 0; block_start < span.end; block_start += block_frames) {
        render_song(song, rate, block);
        rendered(std::min(span.end, block_start + block_frames));
        // Both are offsets within the block. For span 5000..10000, block 0 gives 5000 and 4096 and
        // is skipped, block 4096 gives 904..4096 and block 8192 gives 0..1808: 3192 + 1808 = 5000
        // sample frames.
        const std::int64_t from = std::max(span.first, block_start) - block_start;
        const std::int64_t to = std::min(span.end, block_start + block_frames) - block_start;
        if (from >= to) {
            continue;
        }
        bytes.clear();
        put_samples(bytes, std::span<const std::int16_t>(block).subspan(
                               static_cast<std::size_t>(from * song_channels),
                               static_cast<std::size_t>((to - from) * song_channels)));
        RETURN_IF_FAILED(file.write(bytes));
    }
    // Reached only when the header and the wanted blocks were written; a failed write returns
    // before it.
    return file.finish();
}
