/*
 * Turns the command line into window options, then runs the demo in a window. Arguments are read
 * left to right, so a later scale replaces an earlier one, and the first bad argument ends the
 * program with 2 before a window opens. A Screen that does not open gives 1, a finished run 0.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo/run_demo.h"
#include "platform/window.h"

namespace {

// The whole scale 1..8 that `text` spells, or 0.
int parse_scale(const std::string& text) {
    char* end = nullptr;
    const long scale = std::strtol(text.c_str(), &end, 10);
    // strtol alone would accept leading blanks and a sign, so the first character must be a digit:
    // "+3" and "3x" both give 0. A value too large for long comes back as its maximum and fails
    // the range check.
    const bool whole_number = !text.empty() && *end == '\0' && text[0] >= '0' && text[0] <= '9';
    return whole_number && scale >= 1 && scale <= 8 ? static_cast<int>(scale) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    WindowOptions options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--fullscreen") {
            options.fullscreen = true;
            continue;
        }
        std::string scale_text;
        if (argument.rfind("--scale=", 0) == 0) {
            scale_text = argument.substr(8);
        } else if (argument == "--scale" && index + 1 < argc) {
            // A last --scale with no value after it is reported as an unknown argument.
            scale_text = argv[++index];
        } else {
            std::fprintf(stderr, "scrolldemo: unknown argument \"%s\"\n", argument.c_str());
            return 2;
        }
        options.scale = parse_scale(scale_text);
        if (options.scale == 0) {
            std::fprintf(stderr, "scrolldemo: --scale takes a whole number 1 to 8, not \"%s\"\n",
                         scale_text.c_str());
            return 2;
        }
    }
    set_caption("Kurvolino");

    DemoHost host;
    host.open_screen = [&options] { return open_screen(640, 480, 32, options); };
    const DemoEnd end = run_demo(host);
    if (!end.screen_opened) {
        std::fprintf(stderr, "scrolldemo: cannot open a 640x480 window: %s\n",
                     end.screen_error.c_str());
        return 1;
    }
    return 0;
}
