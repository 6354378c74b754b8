/*
 * Names the program on stderr, which is unbuffered, before _Exit skips all cleanup.
 */
#include "platform/window/display_lost.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void end_program_display_lost() {
    std::fprintf(stderr, "%s: the display went away\n", program_invocation_short_name);
    std::_Exit(1);
}
