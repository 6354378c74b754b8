// scrolldemo-frames: runs the demo's own sequence on a headless Screen, without window, sound
// or pacing, and saves the frames asked for, as PNG or as the Screen's raw Colours, or streams
// them raw to standard output; and the demo's music for those frames as a WAV file.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "demo/backdrop.h"
#include "demo/run_demo.h"
#include "platform/console/console.h"
#include "platform/files/utf8_path.h"
#include "programs/scrolldemo-frames/frame_files.h"
#include "programs/scrolldemo-frames/frame_folder.h"
#include "programs/scrolldemo-frames/frame_options.h"
#include "programs/scrolldemo-frames/frame_stream.h"
#include "programs/scrolldemo-frames/record_music.h"

namespace {

// What the run would write over: the WAV, and the wanted frames' files already in the folder.
std::vector<std::string> existing_outputs(const FrameOptions& options) {
    std::vector<std::string> outputs = existing_frame_files(options);
    if (options.music_file) {
        outputs.push_back(*options.music_file);
    }
    return outputs;
}

}  // namespace

int main(int argc, char** argv) {
    use_utf8_arguments(argc, argv);
    FrameOptions options;
    if (const auto status = read_options(argc, argv, options)) {
        return *status;
    }
    SampleSpan music_samples;
    if (options.music_file) {
        const Result<SampleSpan> span = music_span(options);
        if (!span) {
            return refuse_value(frame_program(), failure_text(span.failure()));
        }
        music_samples = *span;
    }

    if (const Result<> refused = refuse_outputs_over_inputs(existing_outputs(options),
                                                            {picture_file_name, music_file_name});
        !refused) {
        report_failure(refused.failure());
        return 1;
    }
    if (options.out_dir) {
        std::error_code directory_error;
        std::filesystem::create_directories(path_of_name(*options.out_dir), directory_error);
        if (directory_error) {
            report_failure({"create directory", *options.out_dir, directory_error.message()});
            return 1;
        }
    }
    if (options.out_dir || options.music_file) {
        remove_temporaries_on_signals(frame_program().name, ::isatty(STDERR_FILENO) != 0);
    }
    if (options.music_file) {
        if (const auto status = record_music(options, music_samples)) {
            return *status;
        }
    }

    Result<> done;
    if (options.stream) {
        done = stream_frames(options);
    } else if (options.out_dir) {
        done = save_frames(options);
    }
    if (!done) {
        report_failure(done.failure());
        return 1;
    }
    return 0;
}
