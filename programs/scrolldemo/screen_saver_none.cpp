/*
 * Answers that the program is no screen saver, whatever its arguments.
 */
#include "programs/scrolldemo/screen_saver.h"

std::optional<ScreenSaverStart> read_screen_saver_arguments(int, char**) {
    return std::nullopt;
}
