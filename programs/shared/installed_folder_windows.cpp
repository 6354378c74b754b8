#include <windows.h>

#include <string>

#include "programs/shared/build_info.h"

// Asked of the system as the program starts. In the system's code page, as file names and
// -C DIR are; empty where the path does not fit.
const std::string installed_asset_dir = [] {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return std::string();
    }
    const std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/"));
}();
