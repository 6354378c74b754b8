// The frame tool's stop on Windows: Ctrl+C, Ctrl+Break or the console's closing removes the
// temporaries and then ends the program.

#include <windows.h>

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

void call_stop_now_on_stop_requests() {
    SetConsoleCtrlHandler(stop_on_control_event, TRUE);
}
