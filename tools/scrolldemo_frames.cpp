// scrolldemo-frames: runs the demo's own sequence on a headless Screen, without window, sound
// or pacing, and saves the frames asked for, as PNG or as the Screen's raw Colours, or streams
// them raw to standard output.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/command_line.h"
#include "demo/headless_host.h"
#include "demo/run_demo.h"
#include "demo/whole_number.h"
#include "platform/graphics/screen.h"
#include "tools/png_writer.h"

namespace {

// Option ids start at 256, above any character value, so they cannot collide with a short option
// letter such as C.
constexpr int seed_option = 256;
constexpr int out_option = 257;
constexpr int raw_option = 258;
constexpr int stream_option = 259;

const ProgramInfo program = {
    "scrolldemo-frames",
    "Usage: scrolldemo-frames [OPTION]... --out DIR FRAME...\n"
    "  or:  scrolldemo-frames [OPTION]... --stream FRAME...\n"
    "Run the Kurvolino demo's frames headless, without window, sound or pacing, and save the\n"
    "frames asked for. Frame 0 is the backdrop, frame n the end of frame n. It reads\n"
    "\"horse.bmp\" from the working directory.\n"
    "\n"
    "FRAME is a number, A..B (A to B, both included) or A..B:STEP (every STEP-th from A);\n"
    "lists and ranges mix, and each frame is written once, in ascending order.\n"
    "\n"
    "  -C, --directory=DIR  change into DIR first (a relative --out is then taken from there)\n"
    "      --out=DIR        write frame-NNNNNN.png (or .raw) files into DIR, made if missing\n"
    "      --raw            write the Screen's Colours, 640x480x4 bytes a frame, each\n"
    "                         0x00RRGGBB little-endian (bytes B, G, R, 0), instead of PNG\n"
    "      --stream         write the frames one after another to standard output, raw;\n"
    "                         a reader that closes the pipe ends it at once, silently, by\n"
    "                         SIGPIPE, as it ends cat (not with --out)\n"
    "      --seed=N         seed the random source with N (0..4294967295), not the clock\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "While it renders, a progress line is shown on standard error when that is a terminal.\n"
    "A video: scrolldemo-frames --stream 1..600 | ffmpeg -f rawvideo -pixel_format bgr0 \\\n"
    "  -video_size 640x480 -framerate 60 -i - demo.mp4\n"
    "\n"
    "Exit status: 0 when every frame was written; 1 when one could not be; 2 for a bad\n"
    "command line or a DIR that cannot be entered.\n"};

// Frames first, first + step, ... up to last.
struct FrameRange {
    // parse_frames lets through only first <= last and step >= 1, and next_frame divides by step.
    // The last number need not be hit: 1..10:4 holds 1, 5 and 9.
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
};

// Once read_options returns nothing, frames is not empty and exactly one of stream and a non-empty
// out_dir is set. The rest of the program relies on that and does not check again.
struct Options {
    std::optional<std::uint32_t> seed;
    bool raw = false;
    bool stream = false;
    std::string out_dir;
    std::vector<FrameRange> frames;
};

// "N", "A..B" or "A..B:STEP"; the reason it is refused otherwise.
std::optional<std::string> parse_frames(const std::string& argument, FrameRange& range) {
    const std::string quoted = "\"" + argument + "\"";
    const std::string_view text = argument;
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos) {
        const auto frame = parse_whole_number<std::int64_t>(text);
        if (!frame) {
            return "not a frame number or range A..B[:STEP]: " + quoted;
        }
        range = {*frame, *frame, 1};
        return std::nullopt;
    }
    // The search starts at the dots, so a colon found is at least two places after them and the
    // length below cannot wrap around. In "10..20:5" the dots are at 2 and the colon at 6, so the
    // last number is the 6 - 2 - 2 = 2 characters from position 4. Without a colon the rest of the
    // text is taken.
    const std::size_t colon = text.find(':', dots);
    const auto first = parse_whole_number<std::int64_t>(text.substr(0, dots));
    const auto last = parse_whole_number<std::int64_t>(
        text.substr(dots + 2, colon == std::string_view::npos ? colon : colon - dots - 2));
    const auto step = colon == std::string_view::npos
                          ? std::optional<std::int64_t>(1)
                          : parse_whole_number<std::int64_t>(text.substr(colon + 1));
    if (!first || !last || !step) {
        return "not a frame number or range A..B[:STEP]: " + quoted;
    }
    if (*last < *first) {
        return "range " + quoted + " ends before it starts";
    }
    // A step of 0 would divide by zero in next_frame.
    if (*step < 1) {
        return "range " + quoted + " needs a STEP of 1 or more";
    }
    range = {*first, *last, *step};
    return std::nullopt;
}

// The first frame above `after` that any range holds, or none.
std::optional<std::int64_t> next_frame(const std::vector<FrameRange>& ranges, std::int64_t after) {
    std::optional<std::int64_t> next;
    for (const FrameRange& range : ranges) {
        std::int64_t candidate = range.first;
        // With 1..10:4 and after = 5, steps is (5 - 1) / 4 + 1 = 2, which does not exceed (10 - 1)
        // / 4 = 2, so the candidate is 1 + 2 * 4 = 9. With after = 9, steps is 3 and the range is
        // used up.
        if (after >= range.first) {
            // Steps are counted so that nothing past `last` is ever formed.
            const std::int64_t steps = (after - range.first) / range.step + 1;
            if (steps > (range.last - range.first) / range.step) {
                continue;
            }
            candidate = range.first + steps * range.step;
        }
        // The smallest candidate wins, and it is strictly above `after`. Overlapping or unsorted
        // ranges therefore still give each frame once, in ascending order.
        if (!next || candidate < *next) {
            next = candidate;
        }
    }
    return next;
}

// How many frames the ranges hold together, and the last of them.
void count_frames(const std::vector<FrameRange>& ranges, std::int64_t& count, std::int64_t& last) {
    // Walks the frames with next_frame instead of adding up range sizes, so a frame held by two
    // ranges counts once. The time grows with the number of frames times the number of ranges.
    // `last` is left untouched when there is no frame.
    count = 0;
    for (auto frame = next_frame(ranges, -1); frame; frame = next_frame(ranges, *frame)) {
        ++count;
        last = *frame;
    }
}

// The exit status when the program is to end at once (after --help, --version or a refusal,
// printed), or nothing when `options` is complete.
std::optional<int> read_options(int argc, char** argv, Options& options) {
    const CommandLine command_line =
        read_command_line(argc, argv, program,
                          {{"seed", required_argument, nullptr, seed_option},
                           {"out", required_argument, nullptr, out_option},
                           {"raw", no_argument, nullptr, raw_option},
                           {"stream", no_argument, nullptr, stream_option}});
    if (command_line.exit_status) {
        return command_line.exit_status;
    }
    // Options are applied in the order given, so a repeated --out or --seed keeps its last value.
    for (const auto& [id, value] : command_line.options) {
        if (id == raw_option) {
            options.raw = true;
        } else if (id == stream_option) {
            options.stream = true;
        } else if (id == out_option) {
            // The seed branch below does not test the id: whatever is not matched before it is
            // read as a seed. A new option needs its own branch ahead of it.
            options.out_dir = value;
        } else if (const auto seed = parse_whole_number<std::uint32_t>(value)) {
            options.seed = *seed;
        } else {
            return refuse_value(program,
                                "--seed wants a whole number 0..4294967295, not \"" + value + "\"");
        }
    }
    for (const std::string& operand : command_line.operands) {
        FrameRange range;
        if (const auto refusal = parse_frames(operand, range)) {
            return refuse_value(program, *refusal);
        }
        options.frames.push_back(range);
    }
    // Combinations are checked only after all options are in, so their order on the command line
    // does not matter. An empty --out value counts as not given.
    if (options.stream && !options.out_dir.empty()) {
        return refuse_command_line(program, "--stream and --out exclude each other");
    }
    if (!options.stream && options.out_dir.empty()) {
        return refuse_command_line(program, "--out DIR or --stream is required");
    }
    if (options.frames.empty()) {
        return refuse_command_line(program, "no FRAME given");
    }
    return std::nullopt;
}

// Frame 42 becomes frame-000042.png. Numbers above six digits simply make the name longer, and
// even a 19-digit one fits the 40-byte buffer.
std::string frame_file_name(const Options& options, std::int64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06lld.%s", static_cast<long long>(frame),
                  options.raw ? "raw" : "png");
    return (std::filesystem::path(options.out_dir) / name).string();
}

// The Screen's Colours row by row from the top, 4 bytes each, little-endian.
std::vector<unsigned char> raw_bytes(const std::vector<Colour>& pixels) {
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const Colour colour : pixels) {
        // Shifting takes the lowest byte first whatever the byte order of the machine: 0x00112233
        // gives 33, 22, 11, 00.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<unsigned char>(colour >> shift));
        }
    }
    return bytes;
}

std::optional<Failure> write_raw(const std::string& file_name, const std::vector<Colour>& pixels) {
    const std::vector<unsigned char> bytes = raw_bytes(pixels);
    std::FILE* file = std::fopen(file_name.c_str(), "wb");
    if (file == nullptr) {
        return Failure{"write", file_name, std::strerror(errno)};
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        // The reason is taken from errno before fclose, which may overwrite it.
        Failure failure{"write", file_name, std::strerror(errno)};
        std::fclose(file);
        return failure;
    }
    // stdio may hold back the last bytes until the file is closed, so a full disk can show up only
    // here. A frame counts as written only when the close succeeds too.
    if (std::fclose(file) != 0) {
        return Failure{"write", file_name, std::strerror(errno)};
    }
    return std::nullopt;
}

std::optional<Failure> write_to_stream(const std::vector<Colour>& pixels) {
    const std::vector<unsigned char> bytes = raw_bytes(pixels);
    // Flushing after each frame passes it on to the reader at once and reports a failed write with
    // the frame it belongs to, not with a later one.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        return Failure{"write", "to standard output", std::strerror(errno)};
    }
    return std::nullopt;
}

// Where the file or the stream goes wrong, if it does.
std::optional<Failure> write_frame(const Options& options, std::int64_t frame, Screen& screen) {
    // The pixels are copied once here, then go to one of three outputs. --stream is tested first,
    // so it is raw with or without --raw.
    const std::vector<Colour> pixels = copy_screen_pixels(screen);
    if (options.stream) {
        return write_to_stream(pixels);
    }
    const std::string file_name = frame_file_name(options, frame);
    if (options.raw) {
        return write_raw(file_name, pixels);
    }
    return write_png_rgb(file_name, screen.width(), screen.height(), pixels.data());
}

// The line on a terminal's standard error: frames written of all, the rate at which the demo's
// frames run and the time left, redrawn in place at most ten times a second.
struct Progress {
    using Clock = std::chrono::steady_clock;
    // When false, draw_progress does nothing, and main leaves total and last_frame at 0 to save
    // the counting.
    bool shown = false;
    std::int64_t total = 0;
    std::int64_t last_frame = 0;
    std::int64_t written = 0;
    Clock::time_point start = Clock::now();
    // Starts at the current time, so the first line appears no sooner than 100 ms into the run.
    Clock::time_point drawn = Clock::now();
};

// `finished` skips the ten-a-second limit and ends the line with a newline, so that later messages
// start on a line of their own.
void draw_progress(Progress& progress, std::int64_t frame, bool finished) {
    const Progress::Clock::time_point now = Progress::Clock::now();
    if (!progress.shown || (!finished && now - progress.drawn < std::chrono::milliseconds(100))) {
        return;
    }
    progress.drawn = now;
    const double seconds = std::chrono::duration<double>(now - progress.start).count();
    // The rate counts every frame run, not just those written, and frame 0 makes it frame + 1. At
    // frame 299 after 2 seconds it is 150 frames/s; with 599 as the last frame, 300 / 150 = 2
    // seconds are left, shown as 0:02.
    const double rate = seconds > 0 ? static_cast<double>(frame + 1) / seconds : 0;
    const long long left =
        rate > 0 ? static_cast<long long>(static_cast<double>(progress.last_frame - frame) / rate)
                 : 0;
    // The carriage return goes back to the start of the line, and the escape sequence at the end
    // clears what a longer earlier text left behind.
    std::fprintf(
        stderr, "\rscrolldemo-frames: %lld of %lld frames, %.0f frames/s, %lld:%02lld left\033[K%s",
        static_cast<long long>(progress.written), static_cast<long long>(progress.total), rate,
        left / 60, left % 60, finished ? "\n" : "");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto status = read_options(argc, argv, options)) {
        return *status;
    }

    if (options.stream) {
        // A closed pipe ends the run at once and silently, also when started with SIGPIPE ignored.
        std::signal(SIGPIPE, SIG_DFL);
    } else {
        // With an error_code, a failure is reported here as a Failure instead of thrown. A
        // directory that already exists is no error.
        std::error_code directory_error;
        std::filesystem::create_directories(options.out_dir, directory_error);
        if (directory_error) {
            const Failure failure{"create directory", options.out_dir, directory_error.message()};
            std::fprintf(stderr, "scrolldemo-frames: %s\n", failure_text(failure).c_str());
            return 1;
        }
    }

    // Starting from -1 lets frame 0, the backdrop, be the first one wanted.
    std::optional<std::int64_t> wanted = next_frame(options.frames, -1);
    Progress progress;
    progress.shown = ::isatty(STDERR_FILENO) != 0;
    if (progress.shown) {
        count_frames(options.frames, progress.total, progress.last_frame);
    }
    std::optional<Failure> write_failure;
    // The number of the latest frame handed to the callback, kept for the closing progress line
    // whether or not that frame was written.
    std::int64_t last_drawn = 0;
    // Returning false from the callback ends the run, either after a failed write or once no
    // wanted frame is left. Frames between the wanted ones pass through too, but their pixels are
    // not copied.
    run_headless_demo(options.seed, [&](std::int64_t frame, Screen& screen) {
        last_drawn = frame;
        // Equality is enough as long as frames arrive one by one in ascending order; a skipped
        // wanted frame would never match. `wanted` holds a value here because the callback asks to
        // stop as soon as it is empty.
        if (frame == *wanted) {
            write_failure = write_frame(options, frame, screen);
            if (write_failure) {
                return false;
            }
            ++progress.written;
            wanted = next_frame(options.frames, frame);
        }
        draw_progress(progress, frame, false);
        return wanted.has_value();
    });
    // Drawn before any failure is printed, so the message does not land on the progress line.
    draw_progress(progress, last_drawn, true);

    if (write_failure) {
        std::fprintf(stderr, "scrolldemo-frames: %s\n", failure_text(*write_failure).c_str());
        return 1;
    }
    return 0;
}
