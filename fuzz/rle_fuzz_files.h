#pragma once

// The files that the RLE fuzzers hand to the codec: in a scratch directory of their own, on a
// memory file system when there is one, so that each run costs no disk access.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rle_fuzz {

// Made on first use and removed with its files when the fuzzer exits normally.
class ScratchDirectory {
public:
    ScratchDirectory() {
        const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm")
                                                 ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "rle-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("rle fuzzer: cannot make a scratch directory");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path_); }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string scratch_file(const char* name) {
    static const ScratchDirectory directory;
    return (directory.path() / name).string();
}

inline void write_file(const std::string& file_name, const std::uint8_t* data, std::size_t size) {
    std::ofstream file(file_name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::vector<std::uint8_t> read_file(const std::string& file_name) {
    std::ifstream file(file_name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "rle fuzzer: %s\n", what);
    std::abort();
}

}  // namespace rle_fuzz
