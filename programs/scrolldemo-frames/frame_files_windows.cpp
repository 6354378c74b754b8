// The frame files on Windows: made exclusively and in binary, put in place by MoveFileEx, and
// removed when Ctrl+C, Ctrl+Break or the console's closing ends the program.

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/windows_error.h"
#include "programs/scrolldemo-frames/frame_files_system.h"

namespace {

const char* request_name(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return "Ctrl+C";
        case CTRL_BREAK_EVENT:
            return "Ctrl+Break";
        default:
            return "the console's closing";
    }
}

// Stops, then lets the default handler end the program.
BOOL WINAPI stop_on_control_event(DWORD event) {
    stop_now(request_name(event));
    return FALSE;
}

}  // namespace

int create_new_file(const std::string& file_name) {
    return _open(file_name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
}

long long write_some(int descriptor, const unsigned char* bytes, std::size_t count) {
    // _write takes an unsigned count.
    constexpr std::size_t largest_write = 1 << 30;
    return _write(descriptor, bytes, static_cast<unsigned>(std::min(count, largest_write)));
}

int close_file(int descriptor) {
    return _close(descriptor);
}

int replace_file(const std::string& from, const std::string& to) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        errno = errno_of(GetLastError());
        return -1;
    }
    return 0;
}

void remove_file(const std::string& file_name) {
    _unlink(file_name.c_str());
}

int process_id() {
    return _getpid();
}

void call_stop_now_on_stop_requests() {
    SetConsoleCtrlHandler(stop_on_control_event, TRUE);
}
