// scrolldemo.exe started from Explorer has no console, and parent_console_windows.cpp found
// none to attach to: standard error leads nowhere. It then writes into a pipe of its own, read
// back here into message boxes.

#include "programs/scrolldemo/error_boxes.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Far more than the few lines the demo writes, so that a write never waits for a reader.
constexpr DWORD pipe_bytes = 1 << 16;

constexpr char start_advice[] =
    "\n"
    "scrolldemo.exe reads Zu_lom.xm (its music) and horse.bmp (its picture) from the folder "
    "named above. Extract the whole zip into a folder first (in Explorer: right-click the zip, "
    "\"Extract All...\"), then start scrolldemo.exe from that folder.";

constexpr int standard_error = 2;  // the descriptor
HANDLE collected = nullptr;        // the pipe's end that the lines are read from
const char* box_caption = "";

bool leads_nowhere(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    return descriptor < 0 || _get_osfhandle(descriptor) < 0;
}

std::wstring wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        length);
    return converted;
}

std::string take_collected() {
    std::fflush(stderr);
    std::string text;
    DWORD available = 0;
    while (PeekNamedPipe(collected, nullptr, 0, nullptr, &available, nullptr) != 0 &&
           available > 0) {
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (ReadFile(collected, chunk.data(), available, &read, nullptr) == 0) {
            break;
        }
        text.append(chunk, 0, read);
    }
    return text;
}

void show_box(const std::string& text, UINT icon) {
    MessageBoxW(nullptr, wide(text).c_str(), wide(box_caption).c_str(),
                MB_OK | icon | MB_SETFOREGROUND | MB_TOPMOST);
}

void show_lines_left_at_exit() {
    if (const std::string lines = take_collected(); !lines.empty()) {
        show_box(lines, MB_ICONERROR);
    }
}

}  // namespace

bool error_lines_to_boxes(const char* caption) {
    if (!leads_nowhere(stderr)) {
        return false;
    }
    HANDLE write_end = nullptr;
    if (CreatePipe(&collected, &write_end, nullptr, pipe_bytes) == 0) {
        return false;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_BINARY);
    if (descriptor < 0 || _dup2(descriptor, standard_error) != 0) {
        return false;
    }
    // A C runtime that found no standard error at start marks the stream itself with no
    // descriptor (-2), and freopen refuses such a stream: it is pointed at descriptor 2 here.
    stderr->_file = standard_error;
    box_caption = caption;
    std::atexit(show_lines_left_at_exit);
    return true;
}

void show_start_lines(bool file_refused) {
    if (const std::string lines = take_collected(); !lines.empty()) {
        show_box(file_refused ? lines + start_advice : lines, MB_ICONWARNING);
    }
}
