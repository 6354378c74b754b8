#pragma once

// Started without a console (on Windows from Explorer, a shortcut or "Open with"), the demo has
// no standard error to write its lines to; there they are shown in message boxes instead.
// Elsewhere, from a console or with standard error redirected, both do nothing.

// Call first in main. Where standard error leads nowhere, collects what is written to it from
// here on and returns true; the lines still collected when the program ends are shown in one box
// captioned `caption` before it ends, with its status unchanged.
bool error_lines_to_boxes(const char* caption);

// Shows the lines collected so far, if any, in one box, and forgets them: the lines of the
// start (a missing or refused file, no sound device), once the backdrop is drawn. The box says
// how to set the folder right when `file_refused`, a file's line being among them.
void show_start_lines(bool file_refused);
