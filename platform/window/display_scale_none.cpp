// Where the system scales no displays for the program (X11; Wayland's output scale is not
// read yet), every display is one to one.

#include "platform/window/display_scale.h"

int display_scale_factor(int /*display_index*/) {
    return 1;
}
