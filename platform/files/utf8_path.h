#pragma once

#include <filesystem>
#include <string>

// File names are UTF-8 strings on every system. std::filesystem::path reads a narrow string in
// the ANSI code page on Windows and hands back .string() in it, so names cross into and out of
// a path only through these two.

inline std::filesystem::path path_of_name(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string name_of_path(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}
