#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programs/scrolldemo/screen_saver.h"
#include "programs/shared/whole_number.h"

namespace {

// Set by XScreenSaver to the window a display mode draws into.
constexpr char host_window_variable[] = "XSCREENSAVER_WINDOW";

// XScreenSaver's standard options that tell a display mode how to draw; the demo draws the same
// way whatever they say.
constexpr std::string_view ignored_options[] = {"-window", "-mono", "-install", "-fps"};
constexpr std::string_view ignored_option_with_value = "-visual";

bool is_ignored_option(std::string_view argument) {
    for (const std::string_view ignored : ignored_options) {
        if (argument == ignored) {
            return true;
        }
    }
    return false;
}

#if !defined(_WIN32)
HostWindowChoice parse_host_window(const std::string& source, const std::string& text) {
    if (const std::optional<std::uint32_t> id = parse_window_number(text)) {
        return {HostWindow{*id}, {}};
    }
    return {std::nullopt,
            source + " wants a window's number, decimal or 0x hex, not \"" + text + "\""};
}

constexpr int host_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The host's signal ends the program as it ends any program that leaves it to its default, so
// that the host sees the end it asked for. At once: the demo's thread is still drawing, and
// the exit handlers would destroy what it draws with beneath it; the system closes the window,
// the display's connection and the sound device.
void end_as_signal_ends(int signal_number) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}
#endif

}  // namespace

std::vector<option> display_mode_options() {
#if defined(_WIN32)
    return {};  // an X window's options have no place on Windows, which starts Kurvolino.scr
#else
    return {{"window-id", required_argument, nullptr, window_id_option},
            {"root", no_argument, nullptr, root_option},
            {"music", no_argument, nullptr, music_option}};
#endif
}

DisplayModeArguments display_mode_arguments(int argc, char** argv) {
#if defined(_WIN32)
    // No display mode: the arguments as they are.
    return {std::vector<char*>(argv, argv + argc + 1), {}};
#endif
    // getopt_long wants two dashes before a long option.
    static char window_id[] = "--window-id";
    static char root[] = "--root";
    DisplayModeArguments read;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (i > 0 && is_ignored_option(argument)) {
            continue;
        }
        if (i > 0 && argument == ignored_option_with_value) {
            if (i + 1 == argc) {
                read.refusal = "option '-visual' needs a value";
                return read;
            }
            ++i;
            continue;
        }
        if (argument == "-window-id") {
            read.arguments.push_back(window_id);
        } else if (argument == "-root") {
            read.arguments.push_back(root);
        } else {
            read.arguments.push_back(argv[i]);
        }
    }
    read.arguments.push_back(nullptr);
    return read;
}

bool read_display_mode_option(DisplayModeRequest& request, int id, const std::string& value) {
    if (id == window_id_option) {
        request.window_id = value;
    } else if (id == root_option) {
        request.root = true;
    } else if (id == music_option) {
        request.music = true;
    } else {
        return false;
    }
    return true;
}

HostWindowChoice choose_host_window(const DisplayModeRequest& request) {
#if defined(_WIN32)
    (void)request;
    return {};  // nor has XScreenSaver's variable
#else
    if (request.window_id) {
        return parse_host_window("--window-id", *request.window_id);
    }
    if (const char* variable = std::getenv(host_window_variable)) {
        return parse_host_window(host_window_variable, variable);
    }
    if (request.root) {
        return {HostWindow{}, {}};
    }
    return {};
#endif
}

void end_on_host_signals() {
#if !defined(_WIN32)
    for (const int signal_number : host_signals) {
        std::signal(signal_number, end_as_signal_ends);
    }
#endif
}
