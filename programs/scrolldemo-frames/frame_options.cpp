/*
 * Turns the command line into a FrameOptions, or into an exit status once a refusal or a request
 * such as --help has been answered. read_options takes the options first, then the FRAME operands,
 * and checks last which of them go together, since that can be judged only when all are known.
 * Throughout, an empty optional means "go on" and a status means "end now". The limits and
 * defaults quoted in the help and the refusals come from the same constants and the same struct
 * that the parsing uses, so the texts follow when a value changes.
 */
#include "programs/scrolldemo-frames/frame_options.h"
#include "platform/files/utf8_path.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

#include "demo/frame_state.h"
#include "demo/run_demo.h"
#include "platform/graphics/colour.h"
#include "platform/sound/song_render.h"
#include "programs/scrolldemo-frames/help_text.h"
#include "programs/shared/whole_number.h"

namespace {

// The ids start above every value of an unsigned char, so that none can be mistaken for a short
// option's letter such as -C.
constexpr int seed_option = 256;
constexpr int out_option = 257;
constexpr int raw_option = 258;
constexpr int stream_option = 259;
constexpr int music_option = 260;
constexpr int rate_option = 261;
constexpr int fps_option = 262;

constexpr int lowest_fps = 1;
constexpr int highest_fps = 1000;

std::string between(long long lowest, long long highest) {
    return std::to_string(lowest) + ".." + std::to_string(highest);
}

std::string seed_values() {
    return between(0, std::numeric_limits<std::uint32_t>::max());
}

// The text of `format` with its fields, each a string (%s), filled in. The help is one
// format, handed on by its address: pieces joined to strings would be copied in parts of a few
// bytes, which leave their words cut short in the binary (where lintian reads them as
// misspellings).
[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...) {
    // The text is formatted twice, first only to learn its length. The first pass uses up its
    // argument list, so the second needs the copy, made before either pass.
    std::va_list fields;
    va_start(fields, format);
    std::va_list fields_again;
    va_copy(fields_again, fields);
    const int length = std::vsnprintf(nullptr, 0, format, fields);
    va_end(fields);
    // A negative length, vsnprintf's sign of an error, becomes an empty text instead of a huge
    // size.
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    // The extra byte is the string's own terminator, which vsnprintf overwrites with the same
    // zero.
    std::vsnprintf(text.data(), text.size() + 1, format, fields_again);
    va_end(fields_again);
    return text;
}

std::string help_text() {
    // A fresh FrameOptions supplies the default rate and fps that the help shows.
    const FrameOptions defaults;
    const std::string screen_size =
        std::to_string(demo_screen_width) + "x" + std::to_string(demo_screen_height);
    // The arguments must stay in the order of the %s fields, and each must be a string, numbers
    // included. The temporaries behind the c_str() calls live until formatted() has returned, by
    // which time the text is copied.
    return formatted(
        "Usage: scrolldemo-frames [OPTION]... --out DIR FRAME...\n"
        "  or:  scrolldemo-frames [OPTION]... --stream FRAME...\n"
        "  or:  scrolldemo-frames [OPTION]... --music FILE.wav FRAME...\n"
        "Run the Kurvolino demo's frames headless, without window, sound or pacing,\n"
        "and save the frames asked for, and their music. Frame 0 is the backdrop,\n"
        "frame n the end of frame n. It reads \"horse.bmp\" (and with --music\n"
        "\"Zu_lom.xm\") from the working directory.\n"
        "\n"
        "FRAME is a number, A..B (A to B, both included) or A..B:STEP (every STEP-th\n"
        "from A), up to %s; lists and ranges mix, and each frame is written\n"
        "once, in ascending order.\n"
        "\n"
        "  -C, --directory=DIR  change into DIR first (a relative --out or --music is\n"
        "                         then taken from there)\n"
        "      --out=DIR        write frame-NNNNNN.png (or .raw) files into DIR, made\n"
        "                         if missing\n"
        "      --raw            write the Screen's Colours, %sx%s bytes a frame,\n"
        "                         each 0x00RRGGBB little-endian (bytes B, G, R, 0),\n"
        "                         instead of PNG\n"
        "%s"
        "      --music=FILE     also write the music of the frames, which must follow\n"
        "                         each other without gaps, as a 16-bit stereo WAV\n"
        "                         file: the song as the demo plays it, from frame A's\n"
        "                         start to frame B's end\n"
        "      --rate=N         the music's samples a second, %s (default\n"
        "                         %s)\n"
        "      --fps=N          the frames a second the recording stands for, %s\n"
        "                         (default %s): frame n is shown from n/N seconds on\n"
        "      --seed=N         seed the random source with N (%s), not\n"
        "                         the clock\n"
        "      --help           show this help and exit\n"
        "      --version        show the version and exit\n"
        "\n"
        "Every file is written under a temporary name and renamed when complete;\n"
        "%s"
        "PNGs are encoded on every core. While it renders, a progress line is shown on\n"
        "standard error when that is a terminal.\n"
        "%s"
        "\n"
        "Exit status: 0 when every frame was written; 1 when one could not be, or the\n"
        "music could not be read or written; 2 for a bad command line or a DIR that\n"
        "cannot be entered.\n",
        std::to_string(last_frame_in_32_bits).c_str(), screen_size.c_str(),
        std::to_string(sizeof(Colour)).c_str(), frames_help_stream,
        between(lowest_song_rate, highest_song_rate).c_str(), std::to_string(defaults.rate).c_str(),
        between(lowest_fps, highest_fps).c_str(), std::to_string(defaults.fps).c_str(),
        seed_values().c_str(), frames_help_stopping, frames_help_video(screen_size).c_str());
}

// The value of `option` when `text` spells a whole number lowest..highest; else its refusal.
std::optional<int> read_between(const char* option, const std::string& text, int lowest,
                                int highest, int& value) {
    // `value` changes only on success, so a refused option leaves the earlier setting in place.
    // For --fps, "0" parses as a number but lies below 1, and the refusal names the range 1..1000.
    const std::optional<int> number = parse_whole_number<int>(text);
    if (!number || *number < lowest || *number > highest) {
        return refuse_value(frame_program(), std::string(option) + " wants a whole number " +
                                                 between(lowest, highest) + ", not \"" + text +
                                                 "\"");
    }
    value = *number;
    return std::nullopt;
}

// The refusal of the option's value, or none when it is taken into `options`.
std::optional<int> read_option(int id, const std::string& value, FrameOptions& options,
                               bool& music_values_given) {
    // Called once for each option in the list's order, so a repeated option overrides the earlier
    // one: with --out=a --out=b the folder is b. The last branch takes whatever id is left as the
    // seed, so a new option needs a branch of its own before it.
    if (id == raw_option) {
        options.raw = true;
    } else if (id == stream_option) {
        options.stream = true;
    } else if (id == out_option) {
        if (value.empty()) {
            return refuse_value(frame_program(), "--out wants a folder, and its name is empty");
        }
        options.out_dir = value;
    } else if (id == music_option) {
        if (value.empty()) {
            return refuse_value(frame_program(), "--music wants a file, and its name is empty");
        }
        options.music_file = value;
    } else if (id == rate_option) {
        music_values_given = true;
        return read_between("--rate", value, lowest_song_rate, highest_song_rate, options.rate);
    } else if (id == fps_option) {
        music_values_given = true;
        return read_between("--fps", value, lowest_fps, highest_fps, options.fps);
    } else if (const auto seed = parse_whole_number<std::uint32_t>(value)) {
        options.seed = *seed;
    } else {
        return refuse_value(frame_program(), "--seed wants a whole number " + seed_values() +
                                                 ", not \"" + value + "\"");
    }
    return std::nullopt;
}

}  // namespace

const ProgramInfo& frame_program() {
    // Built at the first call and kept for the rest of the run, so the reference stays valid.
    // help_text must not call frame_program in turn, as that would re-enter this initialisation.
    static const ProgramInfo program{"scrolldemo-frames", help_text()};
    return program;
}

std::optional<int> read_options(int argc, char** argv, FrameOptions& options) {
    const CommandLine command_line =
        read_command_line(argc, argv, frame_program(),
                          {{"seed", required_argument, nullptr, seed_option},
                           {"out", required_argument, nullptr, out_option},
                           {"raw", no_argument, nullptr, raw_option},
                           {"stream", no_argument, nullptr, stream_option},
                           {"music", required_argument, nullptr, music_option},
                           {"rate", required_argument, nullptr, rate_option},
                           {"fps", required_argument, nullptr, fps_option}});
    // What counts is whether a status is present, not its value: a status of 0 ends the program
    // too.
    if (command_line.exit_status) {
        return command_line.exit_status;
    }
    // Remembers that --rate or --fps was typed. The values alone cannot tell: --rate=48000 leaves
    // options.rate just as the default does.
    bool music_values_given = false;
    // `options` is filled in as the arguments are read, so after a refusal it may be half complete
    // and must not be used.
    for (const auto& [id, value] : command_line.options) {
        if (const auto refused = read_option(id, value, options, music_values_given)) {
            return refused;
        }
    }
    for (const std::string& operand : command_line.operands) {
        // Ranges are kept as typed, overlaps and repeats included: "1..5 3" gives two entries.
        // Taking each frame once is left to the functions that walk or count the ranges.
        const Result<FrameRange> range = parse_frames(operand);
        if (!range) {
            return refuse_value(frame_program(), failure_text(range.failure()));
        }
        options.frames.push_back(*range);
    }
    // Only these two exclude each other; --music may accompany either or stand alone.
    if (options.stream && options.out_dir) {
        return refuse_command_line(frame_program(), "--stream and --out exclude each other");
    }
    if (!options.stream && !options.out_dir && !options.music_file) {
        return refuse_command_line(frame_program(),
                                   "--out DIR, --stream or --music FILE is required");
    }
    if (!options.music_file && music_values_given) {
        return refuse_command_line(frame_program(), "--rate and --fps go with --music");
    }
    // From here on at least one range is certain. consecutive_frames depends on that, as it
    // returns the front of the merged ranges without looking whether there is one.
    if (options.frames.empty()) {
        return refuse_command_line(frame_program(), "no FRAME given");
    }
    return std::nullopt;
}

void report_failure(const Failure& failure) {
    std::fprintf(stderr, "%s: %s\n", frame_program().name, failure_text(failure).c_str());
}

void report_refused_asset(const char* file_name, const Failure& failure,
                          const std::string& consequence) {
    // With an error code, current_path gives an empty path instead of throwing, so the asset's
    // failure is still reported when the working directory cannot be read.
    std::error_code error;
    const std::string folder = name_of_path(std::filesystem::current_path(error));
    // The folder is used twice, for the line itself and for the hint about installed assets.
    std::fprintf(stderr, "%s\n",
                 refused_asset_line(file_name, folder, failure, consequence,
                                    installed_asset_hint(folder), frame_program().name)
                     .c_str());
}
