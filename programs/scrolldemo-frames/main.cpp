// scrolldemo-frames: runs the demo's own sequence on a headless Screen, without window, sound
// or pacing, and saves the frames asked for, as PNG or as the Screen's raw Colours, or streams
// them raw to standard output; and the demo's music for those frames as a WAV file.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "demo/headless_host.h"
#include "demo/run_demo.h"
#include "demo/whole_number.h"
#include "platform/graphics/screen.h"
#include "platform/sound/song_render.h"
#include "programs/scrolldemo-frames/frame_files.h"
#include "programs/scrolldemo-frames/frame_music.h"
#include "programs/scrolldemo-frames/frame_ranges.h"
#include "programs/scrolldemo-frames/frame_writers.h"
#include "programs/scrolldemo-frames/help_text.h"
#include "programs/scrolldemo-frames/png_writer.h"
#include "programs/shared/command_line.h"

namespace {

constexpr int seed_option = 256;
constexpr int out_option = 257;
constexpr int raw_option = 258;
constexpr int stream_option = 259;
constexpr int music_option = 260;
constexpr int rate_option = 261;
constexpr int fps_option = 262;

constexpr int default_rate = 48000;
constexpr int default_fps = 60;
constexpr int highest_fps = 1000;
// Frames handed to the writers and not yet written, for each writer thread: enough that none
// waits for the drawing, few enough that memory stays small (1.2 MB a frame).
constexpr std::size_t frames_in_flight_per_writer = 2;

const ProgramInfo program = {
    "scrolldemo-frames",
    std::string("Usage: scrolldemo-frames [OPTION]... --out DIR FRAME...\n"
                "  or:  scrolldemo-frames [OPTION]... --stream FRAME...\n"
                "  or:  scrolldemo-frames [OPTION]... --music FILE.wav FRAME...\n"
                "Run the Kurvolino demo's frames headless, without window, sound or pacing,\n"
                "and save the frames asked for, and their music. Frame 0 is the backdrop,\n"
                "frame n the end of frame n. It reads \"horse.bmp\" (and with --music\n"
                "\"Zu_lom.xm\") from the working directory.\n"
                "\n"
                "FRAME is a number, A..B (A to B, both included) or A..B:STEP (every STEP-th\n"
                "from A); lists and ranges mix, and each frame is written once, in\n"
                "ascending order.\n"
                "\n"
                "  -C, --directory=DIR  change into DIR first (a relative --out or --music\n"
                "                         is then taken from there)\n"
                "      --out=DIR        write frame-NNNNNN.png (or .raw) files into DIR,\n"
                "                         made if missing\n"
                "      --raw            write the Screen's Colours, 640x480x4 bytes a\n"
                "                         frame, each 0x00RRGGBB little-endian (bytes B,\n"
                "                         G, R, 0), instead of PNG\n") +
        frames_help_stream +
        "      --music=FILE     also write the music of the frames, which must follow\n"
        "                         each other without gaps, as a 16-bit stereo WAV\n"
        "                         file: the song as the demo plays it, from frame A's\n"
        "                         start to frame B's end\n"
        "      --rate=N         the music's samples a second, 8000..192000 (default\n"
        "                         48000)\n"
        "      --fps=N          the frames a second the recording stands for,\n"
        "                         1..1000 (default 60): frame n is shown from n/N\n"
        "                         seconds on\n"
        "      --seed=N         seed the random source with N (0..4294967295), not\n"
        "                         the clock\n"
        "      --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "Every file is written under a temporary name and renamed when complete;\n" +
        frames_help_stopping +
        "PNGs are encoded on every core. While it renders, a progress line is shown on\n"
        "standard error when that is a terminal.\n" +
        frames_help_video +
        "\n"
        "Exit status: 0 when every frame was written; 1 when one could not be, or the\n"
        "music could not be read or written; 2 for a bad command line or a DIR that\n"
        "cannot be entered.\n"};

struct Options {
    std::optional<std::uint32_t> seed;
    bool raw = false;
    bool stream = false;
    std::optional<std::string> out_dir;
    std::optional<std::string> music_file;
    std::optional<int> rate;
    std::optional<int> fps;
    std::vector<FrameRange> frames;
};

std::optional<int> parse_between(const std::string& text, int lowest, int highest) {
    const std::optional<int> value = parse_whole_number<int>(text);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return value;
}

// The refusal of the option's value, or none when it is taken into `options`.
std::optional<int> read_option(int id, const std::string& value, Options& options) {
    if (id == raw_option) {
        options.raw = true;
    } else if (id == stream_option) {
        options.stream = true;
    } else if (id == out_option) {
        if (value.empty()) {
            return refuse_value(program, "--out wants a folder, and its name is empty");
        }
        options.out_dir = value;
    } else if (id == music_option) {
        if (value.empty()) {
            return refuse_value(program, "--music wants a file, and its name is empty");
        }
        options.music_file = value;
    } else if (id == rate_option) {
        options.rate = parse_between(value, lowest_song_rate, highest_song_rate);
        if (!options.rate) {
            return refuse_value(program,
                                "--rate wants a whole number 8000..192000, not \"" + value + "\"");
        }
    } else if (id == fps_option) {
        options.fps = parse_between(value, 1, highest_fps);
        if (!options.fps) {
            return refuse_value(program,
                                "--fps wants a whole number 1..1000, not \"" + value + "\"");
        }
    } else if (const auto seed = parse_whole_number<std::uint32_t>(value)) {
        options.seed = *seed;
    } else {
        return refuse_value(program,
                            "--seed wants a whole number 0..4294967295, not \"" + value + "\"");
    }
    return std::nullopt;
}

// The exit status when the program is to end at once (after --help, --version or a refusal,
// printed), or nothing when `options` is complete.
std::optional<int> read_options(int argc, char** argv, Options& options) {
    const CommandLine command_line =
        read_command_line(argc, argv, program,
                          {{"seed", required_argument, nullptr, seed_option},
                           {"out", required_argument, nullptr, out_option},
                           {"raw", no_argument, nullptr, raw_option},
                           {"stream", no_argument, nullptr, stream_option},
                           {"music", required_argument, nullptr, music_option},
                           {"rate", required_argument, nullptr, rate_option},
                           {"fps", required_argument, nullptr, fps_option}});
    if (command_line.exit_status) {
        return command_line.exit_status;
    }
    for (const auto& [id, value] : command_line.options) {
        if (const auto refused = read_option(id, value, options)) {
            return refused;
        }
    }
    for (const std::string& operand : command_line.operands) {
        FrameRange range;
        if (const auto refusal = parse_frames(operand, range)) {
            return refuse_value(program, *refusal);
        }
        options.frames.push_back(range);
    }
    if (options.stream && options.out_dir) {
        return refuse_command_line(program, "--stream and --out exclude each other");
    }
    if (!options.stream && !options.out_dir && !options.music_file) {
        return refuse_command_line(program, "--out DIR, --stream or --music FILE is required");
    }
    if (!options.music_file && (options.rate || options.fps)) {
        return refuse_command_line(program, "--rate and --fps go with --music");
    }
    if (options.frames.empty()) {
        return refuse_command_line(program, "no FRAME given");
    }
    return std::nullopt;
}

std::string frame_file_name(const Options& options, std::int64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06lld.%s", static_cast<long long>(frame),
                  options.raw ? "raw" : "png");
    return (std::filesystem::path(*options.out_dir) / name).string();
}

// The Screen's Colours row by row from the top, 4 bytes each, little-endian.
std::vector<unsigned char> raw_bytes(const std::vector<Colour>& pixels) {
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const Colour colour : pixels) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<unsigned char>(colour >> shift));
        }
    }
    return bytes;
}

Result<> write_to_stream(const std::vector<Colour>& pixels) {
    const std::vector<unsigned char> bytes = raw_bytes(pixels);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        return Failure{"write", "to standard output", std::strerror(errno)};
    }
    return {};
}

// Where the frame's file goes wrong, if it does; on any thread.
Result<> write_frame_file(const Options& options, std::int64_t frame,
                          const std::vector<Colour>& pixels) {
    const std::string file_name = frame_file_name(options, frame);
    if (options.raw) {
        return write_whole_file(file_name, raw_bytes(pixels));
    }
    return write_png_rgb(file_name, demo_screen_width, demo_screen_height, pixels.data());
}

// The line on a terminal's standard error: frames written of all, the rate at which the demo's
// frames run and the time left, redrawn in place at most ten times a second.
struct Progress {
    using Clock = std::chrono::steady_clock;
    bool shown = false;
    std::uint64_t total = 0;
    std::int64_t last_frame = 0;
    Clock::time_point start = Clock::now();
    Clock::time_point drawn = Clock::now();
};

void draw_progress(Progress& progress, std::int64_t frame, std::int64_t written, bool finished) {
    const Progress::Clock::time_point now = Progress::Clock::now();
    if (!progress.shown || (!finished && now - progress.drawn < std::chrono::milliseconds(100))) {
        return;
    }
    progress.drawn = now;
    const double seconds = std::chrono::duration<double>(now - progress.start).count();
    const double rate = seconds > 0 ? (static_cast<double>(frame) + 1) / seconds : 0;
    const long long left =
        rate > 0 ? static_cast<long long>(static_cast<double>(progress.last_frame - frame) / rate)
                 : 0;
    std::fprintf(
        stderr, "\rscrolldemo-frames: %lld of %llu frames, %.0f frames/s, %lld:%02lld left\033[K%s",
        static_cast<long long>(written), static_cast<unsigned long long>(progress.total), rate,
        left / 60, left % 60, finished ? "\n" : "");
}

void report(const Failure& failure) {
    std::fprintf(stderr, "scrolldemo-frames: %s\n", failure_text(failure).c_str());
}

// The song as the demo plays it for the frames, as a WAV file; the exit status when that
// fails, after its line.
std::optional<int> write_music(const Options& options, const SampleSpan& span, int rate) {
    const Result<RenderedSong> song = load_rendered_song(music_file_name);
    if (!song) {
        std::error_code error;
        const std::string folder = std::filesystem::current_path(error).string();
        std::fprintf(stderr, "%s\n",
                     refused_asset_line(music_file_name, folder, song.failure(),
                                        "a recording needs its music", installed_asset_hint(folder),
                                        program.name)
                         .c_str());
        return 1;
    }
    set_song_volume(song->get(), music_volume);
    if (const Result<> written = write_music_wav(*options.music_file, song->get(), span, rate);
        !written) {
        report(written.failure());
        return 1;
    }
    return std::nullopt;
}

// Runs the demo up to the last frame asked for, handing each one asked for to `write`, which
// returns false to end the run, and then waits for `finish`, whose failure it returns;
// `written` counts the frames written for the progress line.
Result<> run_frames(const Options& options, const std::function<bool(std::int64_t, Screen&)>& write,
                    const std::function<std::int64_t()>& written,
                    const std::function<Result<>()>& finish) {
    Progress progress;
    progress.shown = ::isatty(STDERR_FILENO) != 0;
    if (progress.shown) {
        progress.total = count_frames(options.frames);
        progress.last_frame = std::max_element(options.frames.begin(), options.frames.end(),
                                               [](const FrameRange& a, const FrameRange& b) {
                                                   return a.last < b.last;
                                               })
                                  ->last;
    }
    std::optional<std::int64_t> wanted = next_frame(options.frames, -1);
    std::int64_t last_drawn = 0;
    run_headless_demo(options.seed, [&](std::int64_t frame, Screen& screen) {
        last_drawn = frame;
        if (frame == *wanted) {
            if (!write(frame, screen)) {
                return false;
            }
            wanted = next_frame(options.frames, frame);
        }
        draw_progress(progress, frame, written(), false);
        return wanted.has_value();
    });
    Result<> finished = finish();
    draw_progress(progress, last_drawn, written(), true);
    return finished;
}

// The frames to standard output, in order.
Result<> stream_frames(const Options& options) {
    // A closed pipe ends the run at once and silently, also when started with SIGPIPE ignored.
    // (Windows has no SIGPIPE: there a closed pipe is a failed write.)
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_DFL);
#endif
    Result<> streamed;
    std::int64_t written = 0;
    return run_frames(
        options,
        [&](std::int64_t, Screen& screen) {
            streamed = write_to_stream(copy_screen_pixels(screen));
            written += streamed ? 1 : 0;
            return streamed.ok();
        },
        [&] { return written; }, [&] { return streamed; });
}

// The cores this process may run on (fewer than the machine's under taskset or a container's
// limit), at least 1.
int usable_cores() {
#if defined(__linux__)
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The frames as files, encoded and written on every core while the next ones are drawn.
Result<> save_frames(const Options& options) {
    const int threads = usable_cores();
    FrameWriters writers(threads, frames_in_flight_per_writer * static_cast<std::size_t>(threads),
                         [&](std::int64_t frame, const std::vector<Colour>& pixels) {
                             return write_frame_file(options, frame, pixels);
                         });
    return run_frames(
        options,
        [&](std::int64_t frame, Screen& screen) {
            return writers.hand_over(frame, copy_screen_pixels(screen));
        },
        [&] { return writers.written(); }, [&] { return writers.finish(); });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const auto status = read_options(argc, argv, options)) {
        return *status;
    }
    const int rate = options.rate.value_or(default_rate);
    SampleSpan music_span;
    if (options.music_file) {
        FrameRange run;
        if (const auto refusal = consecutive_frames(options.frames, run)) {
            return refuse_value(program, *refusal);
        }
        const auto span = frame_samples(run, options.fps.value_or(default_fps), rate);
        if (!span) {
            return refuse_value(
                program, "--music: the sound of frames " + std::to_string(run.first) + ".." +
                             std::to_string(run.last) + " is more than a WAV file holds (4 GiB)");
        }
        music_span = *span;
    }

    if (options.out_dir) {
        std::error_code directory_error;
        std::filesystem::create_directories(*options.out_dir, directory_error);
        if (directory_error) {
            report({"create directory", *options.out_dir, directory_error.message()});
            return 1;
        }
    }
    if (options.out_dir || options.music_file) {
        remove_temporaries_on_signals(program.name, ::isatty(STDERR_FILENO) != 0);
    }
    if (options.music_file) {
        if (const auto status = write_music(options, music_span, rate)) {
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
        report(done.failure());
        return 1;
    }
    return 0;
}
