/*
 * Turns each wanted frame into a file of its own in the output folder, and tells which of those
 * files are there already. In save_frames the drawing side copies a Screen's pixels into a buffer
 * and hands it over, and the writer threads encode and write it. Both jobs take their names from
 * frame_file_name, so a file found in the folder is one that a run with the same options would
 * write.
 */
#include "programs/scrolldemo-frames/frame_folder.h"
#include "platform/files/utf8_path.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "demo/run_demo.h"
#include "platform/files/file_in_progress.h"
#include "platform/image_files/png_writer.h"
#include "programs/scrolldemo-frames/frame_files.h"
#include "programs/scrolldemo-frames/frame_writers.h"
#include "programs/scrolldemo-frames/raw_frame.h"
#include "programs/scrolldemo-frames/usable_cores.h"
#include "programs/scrolldemo-frames/wanted_frames.h"

namespace {

// Frames handed to the writers and not yet written, for each writer thread: enough that none
// waits for the drawing, few enough that memory stays small (1.2 MB a frame).
constexpr std::size_t frames_in_flight_per_writer = 2;

// Needs out_dir to be set. Frame 42 becomes frame-000042.png; a number of more than six digits
// widens the name and is not cut.
std::string frame_file_name(const FrameOptions& options, std::int64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06lld.%s", static_cast<long long>(frame),
                  options.raw ? "raw" : "png");
    return name_of_path(path_of_name(*options.out_dir) / name);
}

// Where the frame's file goes wrong, if it does; on any thread.
Result<> write_frame_file(const FrameOptions& options, std::int64_t frame,
                          const std::vector<Colour>& pixels) {
    const std::string file_name = frame_file_name(options, frame);
    if (options.raw) {
        return write_whole_file(file_name, raw_frame_bytes(pixels));
    }
    return write_png_rgb(file_name, demo_screen_width, demo_screen_height, pixels.data());
}

}  // namespace

std::vector<std::string> existing_frame_files(const FrameOptions& options) {
    std::vector<std::string> files;
    std::error_code error;
    if (!options.out_dir || !std::filesystem::is_directory(path_of_name(*options.out_dir), error)) {
        return files;
    }
    for (const auto& entry :
         std::filesystem::directory_iterator(path_of_name(*options.out_dir), error)) {
        const std::string name = name_of_path(entry.path().filename());
        long long frame = -1;
        // sscanf reports 1 even when what follows the number differs, so the whole name is rebuilt
        // and compared: frame-7.png, or a .png under --raw, is passed over. The last test holds
        // only for a wanted frame: with 0..10:5, frame 7 asks for the first one above 6, gets 10
        // and is left out.
        if (std::sscanf(name.c_str(), "frame-%lld.", &frame) == 1 && frame >= 0 &&
            name_of_path(entry.path()) == frame_file_name(options, frame) &&
            next_frame(options.frames, frame - 1) == frame) {
            files.push_back(name_of_path(entry.path()));
        }
    }
    return files;
}

Result<> save_frames(const FrameOptions& options) {
    const int threads = usable_cores();
    // With 4 threads, up to 8 frames are in flight. The callbacks hold `options` and `writers` by
    // reference, so both must outlive the rendering below.
    FrameWriters writers(threads, frames_in_flight_per_writer * static_cast<std::size_t>(threads),
                         [&](std::int64_t frame, const std::vector<Colour>& pixels) {
                             return write_frame_file(options, frame, pixels);
                         });
    const FrameSink sink{[&](std::int64_t frame, Screen& screen) {
                             return writers.hand_over(frame, [&](std::vector<Colour>& pixels) {
                                 copy_screen_pixels(screen, pixels);
                             });
                         },
                         [&] { return writers.written(); }, [&] { return writers.finish(); }};
    return render_wanted_frames(options, sink);
}
