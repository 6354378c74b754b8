#pragma once

#include <string_view>

// The console's own seam (console_posix.cpp or console_windows.cpp): writes the bytes to
// standard output, after whatever stdio holds, and flushes them; false with errno set to the
// write's own reason.
bool write_standard_output(std::string_view bytes);
