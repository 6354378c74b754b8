#pragma once

// Ends the program at once with status 1 and one line on stderr, "the display went away": the
// X server or the Wayland compositor that shows the window is gone. Without the exit
// handlers: the demo's thread is still drawing, and running them would destroy what it draws
// with beneath it.
[[noreturn]] void end_program_display_lost();
