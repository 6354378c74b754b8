// scrolldemo is a GUI program on Windows, so that starting it from Explorer opens no console
// window. Started from a console, it writes its help, version and error lines there all the
// same: before main runs, the streams that lead nowhere are opened on the console of the
// program that started it. Redirected streams stay as they are.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

bool leads_nowhere(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    return descriptor < 0 || _get_osfhandle(descriptor) < 0;
}

[[maybe_unused]] const bool parent_console_reached = [] {
    const bool output_missing = leads_nowhere(stdout);
    const bool error_missing = leads_nowhere(stderr);
    if ((output_missing || error_missing) && AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        // In binary, like every program's streams.
        if (output_missing) {
            static_cast<void>(std::freopen("CONOUT$", "wb", stdout));
        }
        if (error_missing) {
            static_cast<void>(std::freopen("CONOUT$", "wb", stderr));
        }
    }
    return true;
}();

}  // namespace
