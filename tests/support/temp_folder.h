#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

// The tests' one temporary folder: made new and empty under the system's temporary folder
// ("<prefix>.XXXXXX", so no two tests or processes share one), and removed with everything in
// it when the TempFolder goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "kurvolino-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The path of `name` in the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
