#pragma once

#include <optional>

#include "platform/window/window.h"

// Kurvolino.scr is the demo started by Windows as a screen saver, with a screen saver's
// arguments (case-insensitive): /s or none, full screen until the user is back; /p HWND or
// /p:HWND, the settings dialog's preview; /c or /c:HWND, its settings. scrolldemo itself reads
// none of them (screen_saver_none.cpp).

// How the screen saver is to run: silent, in the window the options describe; or, with
// `exit_status` set, not at all (its box for /c or for a malformed argument was shown).
struct ScreenSaverStart {
    std::optional<int> exit_status;
    WindowOptions window_options;
};

// Empty where the program is no screen saver and reads its command line as scrolldemo.
std::optional<ScreenSaverStart> read_screen_saver_arguments(int argc, char** argv);
