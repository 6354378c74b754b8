// Every program's standard output and error in binary on Windows, set before main runs: the
// bytes written are the bytes that arrive, as on other systems, so a raw frame stream stays
// whole and a line's CR LF never becomes CR CR LF. A console beneath them also takes the
// terminal escapes that scrolldemo-frames' progress line clears itself with.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

void understand_escapes(DWORD stream) {
    const HANDLE console = GetStdHandle(stream);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) != 0) {
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

[[maybe_unused]] const bool streams_in_binary = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    understand_escapes(STD_ERROR_HANDLE);
    return true;
}();

}  // namespace
