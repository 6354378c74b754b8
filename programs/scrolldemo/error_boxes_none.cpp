// Where the demo always has a standard error (every system but Windows), its lines go there.

#include "programs/scrolldemo/error_boxes.h"

bool error_lines_to_boxes(const char* /*caption*/) {
    return false;
}

void show_start_lines(bool /*file_refused*/) {}
