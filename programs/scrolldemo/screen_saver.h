#pragma once

#include <getopt.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

// The demo as a screen saver, for the two hosts it knows.
//
// XScreenSaver, and hosts like it, run scrolldemo as a display mode: it draws into the window
// that --window-id ID, XSCREENSAVER_WINDOW or --root names, silent unless --music, until the
// window goes (status 0) or the host's signal ends it, as that signal ends a program.
// XScreenSaver writes the options with one dash (-window-id ID, -root), and passes its standard
// ones (-window, -mono, -install, -visual NAME, -fps), which the mode has no use for and
// ignores. The Windows build has no display mode: none of this is read there. That half of
// scrolldemo's command line is screen_saver_display_mode.cpp, linked by both programs below.
//
// Windows starts Kurvolino.scr, the same demo, with a screen saver's arguments
// (case-insensitive): /s or none, full screen until the user is back; /p HWND or /p:HWND, the
// settings dialog's preview; /c or /c:HWND, its settings (screen_saver_windows.cpp). scrolldemo
// itself reads none of them (screen_saver_none.cpp).

// The display mode's options, beside scrolldemo's own (whose `val`s are other numbers from 256).
inline constexpr int window_id_option = 258;
inline constexpr int root_option = 259;
inline constexpr int music_option = 260;

// Their entries for read_command_line; none in the Windows build, where X has no windows to
// name and XSCREENSAVER_WINDOW is not read either.
std::vector<option> display_mode_options();

// argv as getopt_long is to read it, ending in a null pointer: -window-id and -root given their
// second dash, and the host's standard options left out. `refusal` is set, and the arguments
// are not to be read, when -visual ends the line without its name.
struct DisplayModeArguments {
    std::vector<char*> arguments;
    std::string refusal;
};
DisplayModeArguments display_mode_arguments(int argc, char** argv);

// What the display mode's options ask for, in the order given.
struct DisplayModeRequest {
    std::optional<std::string> window_id;
    bool root = false;
    bool music = false;
};

// Notes option `id` with `value` in `request`; false where it is none of the display mode's.
bool read_display_mode_option(DisplayModeRequest& request, int id, const std::string& value);

// The host's window the request and the environment name, if any, or the line refusing a
// number that names none.
struct HostWindowChoice {
    std::optional<HostWindow> window;
    std::string refusal;  // empty unless refused
};

// --window-id first; else XSCREENSAVER_WINDOW, with or without --root; else --root alone: the
// root window.
HostWindowChoice choose_host_window(const DisplayModeRequest& request);

// From now on SIGTERM, SIGINT and SIGHUP end the program at once, by the signal itself, as the
// signal's default ends a program: a host ends its display mode with a signal, and that is the
// mode's normal end (XScreenSaver calls a status of 0 there an abnormal exit).
void end_on_host_signals();

// How Kurvolino.scr is to run: silent, in the window the options describe; or, with
// `exit_status` set, not at all (its box for /c or for a malformed argument was shown).
struct ScreenSaverStart {
    std::optional<int> exit_status;
    WindowOptions window_options;
};

// Empty where the program is no screen saver and reads its command line as scrolldemo.
std::optional<ScreenSaverStart> read_screen_saver_arguments(int argc, char** argv);
