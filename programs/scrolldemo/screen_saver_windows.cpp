/*
 * Turns the arguments Windows hands a screen saver into a ScreenSaverStart, which holds either the
 * window options to run with or, once a message box has been shown, the status to exit with. The
 * reader matches the first word in lower case together with the argument count, and whatever fits
 * no form falls through to a refusal that quotes the line. A preview's handle passes its checks
 * before any options are filled in, so a refused one starts nothing.
 */
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "demo/run_demo.h"
#include "programs/scrolldemo/screen_saver.h"
#include "programs/shared/whole_number.h"

namespace {

constexpr char screen_saver_name[] = "Kurvolino.scr";
constexpr int refused_status = 2;

std::string lower_case(std::string_view text) {
    std::string lower(text);
    // std::tolower is defined only for EOF and unsigned char values, so a negative char must be
    // converted first.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

ScreenSaverStart with_box(const std::string& text, UINT icon, int exit_status) {
    MessageBoxA(nullptr, text.c_str(), demo_caption, MB_OK | icon);
    return {exit_status, {}};
}

ScreenSaverStart refuse(const std::string& reason) {
    return with_box(std::string(screen_saver_name) + ": " + reason +
                        ".\nIt takes /s (show it), /p HWND (preview it in that window) or /c.",
                    MB_ICONERROR, refused_status);
}

ScreenSaverStart full_screen() {
    ScreenSaverStart start;
    start.window_options.scale = fitting_scale;
    start.window_options.screen_saver = true;
    start.window_options.frame_rate = demo_frame_rate;
    return start;
}

ScreenSaverStart preview(std::string_view handle) {
    const std::optional<std::uint32_t> id = parse_window_number(handle);
    if (!id || *id == 0) {
        return refuse("/p wants a window's handle, decimal or 0x hex, not \"" +
                      std::string(handle) + "\"");
    }
    // IsWindow needs an HWND, while the options keep the 32-bit number; going through uintptr_t
    // gives the cast an integer of pointer size in a 64-bit build.
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*id));
    if (!IsWindow(window)) {
        return refuse("/p " + std::string(handle) + " names no window");
    }
    // Drawn into, the desktop would show the demo over everything until the program is killed.
    if (window == GetDesktopWindow() || window == GetShellWindow()) {
        return refuse("/p " + std::string(handle) + " is the desktop, not a preview's window");
    }
    ScreenSaverStart start;
    start.window_options.scale = fitting_scale;
    start.window_options.host_window = HostWindow{*id};
    start.window_options.frame_rate = demo_frame_rate;
    return start;
}

}  // namespace

std::optional<ScreenSaverStart> read_screen_saver_arguments(int argc, char** argv) {
    if (argc < 2) {
        return full_screen();
    }
    // Lowered only for matching: /P:0X1A2 matches as /p:, and its handle is then cut from the
    // argument as typed, 0X1A2, which reads as 418.
    const std::string first = lower_case(argv[1]);
    const bool one_argument = argc == 2;
    if (first == "/s" && one_argument) {
        return full_screen();
    }
    if ((first == "/c" || first.starts_with("/c:")) && one_argument) {
        // The handle after /c: is only the dialog the box would belong to.
        return with_box(
            "Kurvolino has nothing to set: it shows the demo, silent, until you "
            "come back.",
            MB_ICONINFORMATION, 0);
    }
    if (first == "/p" && argc == 3) {
        return preview(argv[2]);
    }
    if (first == "/p" && one_argument) {
        return refuse("/p wants the handle of the window to preview in, as /p HWND");
    }
    if (first.starts_with("/p:") && one_argument) {
        return preview(std::string_view(argv[1]).substr(3));
    }
    // The arguments "/s now" end up here, since /s must stand alone, and are quoted in full.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return refuse("unexpected arguments \"" + line + "\"");
}
