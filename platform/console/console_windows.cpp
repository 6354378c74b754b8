// The key wait on Windows (the console's own input, or one byte of a pipe), its line ends, the
// writes to standard output and the arguments in UTF-8.

#include "platform/console/console.h"
#include "platform/console/standard_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/windows_error.h"
#include "platform/files/windows_text.h"

namespace {

// The settings to restore, reachable from the control handler.
HANDLE console_input = nullptr;
DWORD saved_mode = 0;

// Shift, Ctrl, Alt, the Windows keys and the locks are held with a key, not pressed alone.
bool is_modifier(WORD virtual_key) {
    switch (virtual_key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

// Ctrl+Break or the console's closing still end the program: first the console gets its
// settings back.
BOOL WINAPI restore_console(DWORD) {
    SetConsoleMode(console_input, saved_mode);
    return FALSE;
}

// Without line input, echo or processed input for the lifetime of the object: every key
// arrives as a key event, Ctrl+C among them.
class RawConsole {
public:
    explicit RawConsole(HANDLE input) {
        console_input = input;
        GetConsoleMode(input, &saved_mode);
        SetConsoleCtrlHandler(restore_console, TRUE);
        SetConsoleMode(input,
                       saved_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                        ENABLE_PROCESSED_INPUT));
    }

    ~RawConsole() {
        // What was typed besides the key stays away from the shell.
        FlushConsoleInputBuffer(console_input);
        SetConsoleMode(console_input, saved_mode);
        SetConsoleCtrlHandler(restore_console, FALSE);
    }

    RawConsole(const RawConsole&) = delete;
    RawConsole& operator=(const RawConsole&) = delete;
};

void wait_for_key_event(HANDLE input) {
    const RawConsole raw(input);
    INPUT_RECORD record;
    DWORD count = 0;
    while (ReadConsoleInputW(input, &record, 1, &count) != 0) {
        if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
            return;
        }
    }
}

}  // namespace

void console_wait_for_key() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0) {
        wait_for_key_event(input);
        return;
    }
    // A pipe, a file or no input at all: one byte or the end ends the wait.
    char byte = 0;
    DWORD count = 0;
    ReadFile(input, &byte, 1, &count, nullptr);
}

std::string with_system_line_ends(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() + text.size() / 32);
    for (const char character : text) {
        if (character == '\n') {
            converted += '\r';
        }
        converted += character;
    }
    return converted;
}

void end_error_lines_the_system_way() {
    std::fflush(stderr);
    _setmode(_fileno(stderr), _O_TEXT);
}

// Straight to the handle, so that a failure's reason is the write's own: under Wine the C
// runtime leaves a stale errno ("Invalid argument") after a short write to a closed pipe.
bool write_standard_output(std::string_view bytes) {
    if (std::fflush(stdout) != 0) {
        return false;
    }
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size() - done, std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (WriteFile(output, bytes.data() + done, chunk, &written, nullptr) == 0) {
            errno = errno_of(GetLastError());
            return false;
        }
        done += written;
    }
    return true;
}

void use_utf8_arguments(int& argc, char**& argv) {
    int count = 0;
    LPWSTR* wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide_arguments == nullptr) {
        return;
    }
    // Kept to the end of the program, as the C runtime's own argv is.
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    for (int index = 0; index < count; ++index) {
        arguments.push_back(utf8_of_wide(wide_arguments[index]));
    }
    LocalFree(wide_arguments);
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}
