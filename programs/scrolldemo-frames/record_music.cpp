/*
 * Turns the wanted frames into a span of sound samples and writes that part of the song as a WAV
 * file. music_span does the checking and writes nothing, so a caller can refuse the frames before
 * any output is touched; record_music then takes the span it gave. While the file is written, a
 * callback reports the samples rendered, which are shown as frames on the progress line.
 */
#include "programs/scrolldemo-frames/record_music.h"

#include <string>

#include "demo/run_demo.h"
#include "platform/sound/song_render.h"
#include "programs/scrolldemo-frames/frame_music.h"
#include "programs/scrolldemo-frames/progress_line.h"

namespace {

// The frames that `samples` sample frames of sound stand for. The song is rendered from its
// start, so its progress counts from frame 0 too.
std::int64_t frames_of(std::int64_t samples, const FrameOptions& options) {
    // Multiplied before dividing, or the whole-number division would lose the fraction: at 60
    // frames/s and 44100 samples/s, 1470 samples give 88200 / 44100 = 2 frames, rounded down.
    return samples * options.fps / options.rate;
}

}  // namespace

Result<SampleSpan> music_span(const FrameOptions& options) {
    const Result<FrameRange> run = consecutive_frames(options.frames);
    RETURN_IF_FAILED(run);
    const auto span = frame_samples(*run, options.fps, options.rate);
    if (!span) {
        return Failure{"", "",
                       "--music: the sound of frames " + std::to_string(run->first) + ".." +
                           std::to_string(run->last) + " is more than a WAV file holds (4 GiB)"};
    }
    return *span;
}

std::optional<int> record_music(const FrameOptions& options, SampleSpan span) {
    const Result<RenderedSong> song = load_rendered_song(music_file_name);
    if (!song) {
        report_refused_asset(music_file_name, song.failure(), "a recording needs its music");
        return 1;
    }
    ProgressLine progress = progress_line_on_terminal();
    // Shared by reference between the two callbacks: the writer's stores the count, draw_line
    // reads it.
    std::int64_t rendered = 0;
    const auto draw_line = [&](bool finished) {
        draw_progress(
            progress,
            [&] {
                return "music, " + std::to_string(frames_of(rendered, options)) + " of " +
                       std::to_string(frames_of(span.end, options)) + " frames";
            },
            frames_of(rendered, options), frames_of(span.end - rendered, options), finished);
    };
    const Result<> written = write_music_wav(*options.music_file, song->get(), span, options.rate,
                                             [&](std::int64_t samples) {
                                                 rendered = samples;
                                                 draw_line(false);
                                             });
    // Drawn on failure too, as it ends the progress line: the failure's message then starts on a
    // line of its own.
    draw_line(true);
    if (!written) {
        report_failure(written.failure());
        return 1;
    }
    return std::nullopt;
}
