// without_console PROGRAM [ARGUMENT...]: starts PROGRAM as Explorer does, with no console to
// attach to and no standard streams, waits for it and ends with its exit status. Wine hands a
// program started from a shell its streams; the tests of scrolldemo's message boxes need none.

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    std::wstring command_line;
    for (int argument = 1; argument < argc; ++argument) {
        command_line += std::wstring(argument > 1 ? L" \"" : L"\"") + argv[argument] + L"\"";
    }
    FreeConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                       nullptr, nullptr, &startup, &process) == 0) {
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
