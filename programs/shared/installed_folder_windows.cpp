#include <windows.h>

#include <string>

#include "platform/files/windows_text.h"
#include "programs/shared/build_info.h"

// Asked of the system as the program starts. In UTF-8, as file names and -C DIR are; empty
// where the path does not fit.
const std::string installed_asset_dir = [] {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return std::string();
    }
    const std::string program = utf8_of_wide(std::wstring(path, length));
    return program.substr(0, program.find_last_of("\\/"));
}();
