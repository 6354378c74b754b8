/*
 * Turns the command line into WindowOptions and runs the demo with them, reporting trouble on
 * standard error and through the exit status. A screen saver start is recognised first and goes
 * straight to run_in_window; otherwise the options are read, checked against each other and
 * completed with defaults that depend on whether a host's window is drawn into. The working
 * directory may then change to the installed folder, which has to happen before the demo opens its
 * files by name. run_in_window wires the demo's callbacks to the window, the sound and the error
 * lines.
 */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "demo/backdrop.h"
#include "demo/run_demo.h"
#include "platform/console/console.h"
#include "platform/files/utf8_path.h"
#include "platform/graphics/bmp.h"
#include "platform/sound/sound.h"
#include "platform/window/window.h"
#include "programs/scrolldemo/error_boxes.h"
#include "programs/scrolldemo/screen_saver.h"
#include "programs/shared/build_info.h"
#include "programs/shared/command_line.h"
#include "programs/shared/whole_number.h"

namespace {

// Option ids start above 255, so that none can equal a short option's character. They must also
// differ from the ids in display_mode_options, which are looked at first when the options are
// read.
constexpr int scale_option = 256;
constexpr int fullscreen_option = 257;
constexpr int rate_option = 261;

// The help text, around the installed asset folder.
constexpr char help_before_folder[] =
    "Usage: scrolldemo [OPTION]...\n"
    "Show the Kurvolino demo in a 640x480 window with its music; hold Escape to end\n"
    "it. F11 or Alt+Enter switches between the window and full screen.\n"
    "It reads \"Zu_lom.xm\" and \"horse.bmp\" from the working directory, or from the\n"
    "installed folder where the working directory holds neither; without them it\n"
    "runs silent or without its picture.\n"
    "\n"
    "  -C, --directory=DIR  change into DIR first; the installed files are in\n"
    "                         ";
// Begins by ending the line that the asset folder was put on; the text before the folder stops
// after its indentation.
constexpr char help_after_folder[] =
    "\n"
    "      --scale=N        show every pixel as an N x N block, N = 1..8 (default\n"
    "                         1), at most the largest that fits the display;\n"
    "                         auto: that largest\n"
    "      --fullscreen     fill the display, at the largest whole scale that fits\n"
    "      --rate=N         draw N frames a second, N = 1..1000, each shown at the\n"
    "                         first refresh of the display at or after its time;\n"
    "                         display (default): a frame every refresh\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
#if !defined(_WIN32)
    // XScreenSaver's display mode; Windows starts Kurvolino.scr as its screen saver instead.
    "As a screen saver's display mode (XScreenSaver's options and variable):\n"
    "      --window-id=ID   draw into the X window ID (decimal or 0x hex), not a\n"
    "                         window of its own, at the largest whole scale that\n"
    "                         fits it (at most N with --scale=N); silent, Escape\n"
    "                         does nothing\n"
    "      --root           the same, into the window in XSCREENSAVER_WINDOW, else\n"
    "                         into the root window\n"
    "      --music          play the music there too\n"
    "XSCREENSAVER_WINDOW set alone works as --root does. -window-id ID and -root\n"
    "are taken too; XScreenSaver's -window, -mono, -install, -visual NAME and -fps\n"
    "are taken and ignored. It draws 60 frames a second there unless --rate says\n"
    "otherwise. SIGTERM, SIGINT or SIGHUP then end it as that signal ends a\n"
    "program, the window's end with status 0.\n"
    "\n"
#endif
    "Exit status: 0 when Escape ended it; 1 when no window could be opened or the\n"
    "display went away; 2 for a bad command line (also --scale with --fullscreen)\n"
    "or a DIR that cannot be entered.\n";

// Joins the help at run time, since the installed folder stands in the middle of it.
ProgramInfo program() {
    return {demo_program_name,
            std::string(help_before_folder) + installed_asset_dir + help_after_folder};
}

// Gives the scale, fitting_scale for "auto", or nothing for text that is no number or lies outside
// 1..largest_window_scale; "0" gives nothing. The caller words the refusal.
std::optional<int> parse_scale(const std::string& text) {
    if (text == "auto") {
        return fitting_scale;
    }
    const std::optional<int> scale = parse_whole_number<int>(text);
    if (!scale || *scale < 1 || *scale > largest_window_scale) {
        return std::nullopt;
    }
    return scale;
}

// Works as parse_scale does, with "display" standing for display_frame_rate and the bounds
// lowest_frame_rate and highest_frame_rate both allowed.
std::optional<int> parse_frame_rate(const std::string& text) {
    if (text == "display") {
        return display_frame_rate;
    }
    const std::optional<int> rate = parse_whole_number<int>(text);
    if (!rate || *rate < lowest_frame_rate || *rate > highest_frame_rate) {
        return std::nullopt;
    }
    return rate;
}

// For a 640x480 demo asked for at --scale=4 with 1920x1080 usable, 2560x1920 is too large and
// 1280x960 fits, so the line names 4, 1920x1080 and 2.
void report_reduced_scale(int requested_scale, int shown_scale, int area_width, int area_height) {
    std::fprintf(stderr,
                 "%s: --scale=%d does not fit the display's usable %dx%d; showing --scale=%d\n",
                 demo_program_name, requested_scale, area_width, area_height, shown_scale);
}

bool in_working_directory(const char* file_name) {
    std::error_code error;
    // symlink_status does not follow a link, so a dangling link counts as present and keeps the
    // demo in this folder. The error is taken in a variable so that a failed lookup does not
    // throw.
    return std::filesystem::exists(std::filesystem::symlink_status(path_of_name(file_name), error));
}

// Typed as a bare command, as installed games usually are, the demo finds its files in the
// installed folder. Only where the working directory holds neither, and no -C chose it.
void use_installed_files_when_none_here(const CommandLine& command_line) {
    std::error_code error;
    if (command_line.directory_given || in_working_directory(music_file_name) ||
        in_working_directory(picture_file_name) ||
        !std::filesystem::is_directory(path_of_name(installed_asset_dir), error)) {
        return;
    }
    // If the change fails, the working directory stays as it was and the run goes on from there.
    std::filesystem::current_path(path_of_name(installed_asset_dir), error);
}

// What the demo does without the asset; a picture cut short still shows the rows read in full.
const char* consequence_of(DemoAsset asset, const Failure& failure) {
    if (asset == DemoAsset::music) {
        return "the demo runs silent";
    }
    // The reason's text is what tells a picture cut short from one that could not be used at all,
    // so it has to stay equal to truncated_pixel_data.
    return failure.reason == truncated_pixel_data
               ? "the demo draws the part of the picture it could read"
               : "the demo runs without its picture";
}

void report_no_sound(const ProgramInfo& info, const Failure& failure) {
    std::fprintf(stderr, "%s: %s; %s\n", info.name, failure_text(failure).c_str(),
                 consequence_of(DemoAsset::music, failure));
}

void report_refused_asset(const ProgramInfo& info, DemoAsset asset, const char* file_name,
                          const Failure& failure) {
    std::error_code error;
    // Asked for when the line is written, so after a change to the installed folder the line names
    // that folder and not the one the program was started in.
    const std::string folder = name_of_path(std::filesystem::current_path(error));
    const std::string line =
        refused_asset_line(file_name, folder, failure, consequence_of(asset, failure),
                           installed_asset_hint(folder), info.name);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Runs the demo in the window the options describe, with its music unless `silent`.
int run_in_window(const ProgramInfo& info, const WindowOptions& window_options, bool silent,
                  bool lines_in_boxes) {
    // The callbacks below refer to locals of this function, and one of them to host itself. That
    // holds because run_demo is called before the function returns; host must not be kept or moved
    // elsewhere with them. The window options are copied into their callback instead.
    DemoHost host;
    host.set_caption = set_caption;
    host.open_screen = [window_options] {
        return open_screen(demo_screen_width, demo_screen_height, 32, window_options);
    };
    // A silent run leaves open_sound unset instead of opening a device and playing nothing.
    if (!silent) {
        host.open_sound = open_sound_output;
    }
    // Set by the callback below and read after frame 0, where it decides whether the box gives the
    // advice about the folder.
    bool asset_refused = false;
    host.asset_refused = [&info, &asset_refused](DemoAsset asset, const char* file_name,
                                                 const Failure& failure) {
        report_refused_asset(info, asset, file_name, failure);
        asset_refused = true;
    };
    // Without a device the song is never loaded; a missing song is told all the same, since it
    // would stay silent on a machine with sound too.
    host.sound_refused = [&info, &host](const Failure& failure) {
        report_no_sound(info, failure);
        // Reporting through host.asset_refused also sets asset_refused, so a missing song brings
        // the folder advice into the box as a missing picture does.
        if (const Result<> song = check_song_file(music_file_name); !song) {
            host.asset_refused(DemoAsset::music, music_file_name, song.failure());
        }
    };
    if (lines_in_boxes) {
        // What the start had to say (a missing file, no sound) in one box before frame 1, with
        // the advice about the folder only where a file was missing or refused.
        host.after_drawing = [&asset_refused](std::int64_t frame, Screen&) {
            // Lines written after this are collected again and wait for the box shown when the
            // program ends.
            if (frame == 0) {
                show_start_lines(asset_refused);
            }
            return true;
        };
    }
    if (const Result<> run = run_demo(host); !run) {
        std::fprintf(stderr, "%s: %s\n", info.name, failure_text(run.failure()).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    use_utf8_arguments(argc, argv);
    // Has to come before the arguments are read, since lines written to standard error earlier are
    // not collected.
    const bool lines_in_boxes = error_lines_to_boxes(demo_caption);
    const ProgramInfo info = program();
    // A start as screen saver carries its own window options, or an exit status when there is
    // nothing to run. It skips the option reading below and is silent.
    if (const std::optional<ScreenSaverStart> saver = read_screen_saver_arguments(argc, argv)) {
        if (saver->exit_status) {
            return *saver->exit_status;
        }
        // An empty CommandLine stands for a start without -C, so the installed folder may be used.
        use_installed_files_when_none_here(CommandLine{});
        return run_in_window(info, saver->window_options, true, lines_in_boxes);
    }
    // Screen saver arguments are brought into shape before the general reader sees them; from here
    // on arguments.arguments takes the place of argv.
    DisplayModeArguments arguments = display_mode_arguments(argc, argv);
    if (!arguments.refusal.empty()) {
        return refuse_command_line(info, arguments.refusal);
    }
    std::vector<option> options = {{"scale", required_argument, nullptr, scale_option},
                                   {"fullscreen", no_argument, nullptr, fullscreen_option},
                                   {"rate", required_argument, nullptr, rate_option}};
    // The display mode's options join the same table, so that one pass over the command line reads
    // both kinds.
    for (const option& display_mode_option : display_mode_options()) {
        options.push_back(display_mode_option);
    }
    const CommandLine command_line =
        read_command_line(static_cast<int>(arguments.arguments.size()) - 1,
                          arguments.arguments.data(), info, options);
    if (command_line.exit_status) {
        return *command_line.exit_status;
    }
    WindowOptions window_options;
    // These tell an option given from one left at its default, which the value alone cannot: in a
    // host's window --scale=1 stays 1, while no --scale at all becomes fitting_scale.
    bool scale_given = false;
    bool rate_given = false;
    DisplayModeRequest display_mode;
    for (const auto& [id, value] : command_line.options) {
        // Must come first: the chain below takes an id it does not know for --scale. A new option
        // needs its own branch ahead of that one.
        if (read_display_mode_option(display_mode, id, value)) {
            continue;
        }
        if (id == fullscreen_option) {
            window_options.fullscreen = true;
        } else if (id == rate_option) {
            // A repeated option overwrites the value before it, so of --rate=30 --rate=60 the 60
            // stays.
            const std::optional<int> rate = parse_frame_rate(value);
            if (!rate) {
                return refuse_value(info, "--rate wants a whole number " +
                                              std::to_string(lowest_frame_rate) + ".." +
                                              std::to_string(highest_frame_rate) +
                                              " or display, not \"" + value + "\"");
            }
            window_options.frame_rate = *rate;
            rate_given = true;
        } else if (const std::optional<int> scale = parse_scale(value)) {
            window_options.scale = *scale;
            scale_given = true;
        } else {
            return refuse_value(info, "--scale wants a whole number 1.." +
                                          std::to_string(largest_window_scale) +
                                          " or auto, not \"" + value + "\"");
        }
    }
    if (!command_line.operands.empty()) {
        return refuse_command_line(info,
                                   "unexpected argument '" + command_line.operands.front() + "'");
    }
    // Goes by scale_given, so --scale=auto and --scale=1 are refused beside --fullscreen too.
    if (scale_given && window_options.fullscreen) {
        return refuse_command_line(info, "--scale and --fullscreen cannot be used together");
    }
    // Chosen after the loop, once the display mode's options have all been gathered, whatever
    // their order on the command line.
    const HostWindowChoice host_window = choose_host_window(display_mode);
    if (!host_window.refusal.empty()) {
        return refuse_value(info, host_window.refusal);
    }
    window_options.host_window = host_window.window;
    if (host_window.window && window_options.fullscreen) {
        return refuse_command_line(info, "--fullscreen draws into no screen saver's window");
    }
    if (host_window.window) {
        // The host's window shows as much of the demo as fits, unless a smaller scale is asked,
        // at the pace the demo was made for on any display, unless another is asked.
        if (!scale_given) {
            window_options.scale = fitting_scale;
        }
        if (!rate_given) {
            window_options.frame_rate = demo_frame_rate;
        }
        end_on_host_signals();
    } else {
        // The callback keeps its own copy of the scale asked for. It is stored inside
        // window_options, which run_in_window copies, so it must not depend on the object it was
        // made from.
        window_options.scale_reduced = [requested = window_options.scale](int shown, int width,
                                                                          int height) {
            report_reduced_scale(requested, shown, width, height);
        };
    }
    // Comes after the refusals, so a bad command line ends the program without a change of folder.
    use_installed_files_when_none_here(command_line);
    // A screen saver is silent unless asked: the user has walked away, others may not have.
    return run_in_window(info, window_options, host_window.window && !display_mode.music,
                         lines_in_boxes);
}
