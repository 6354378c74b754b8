#include "platform/sound/module_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/regular_file.h"

namespace {

constexpr char too_large[] = "over 64 MiB, too large for a module";

Failure read_failure() {
    return {"read", {}, std::strerror(errno)};
}

}  // namespace

Result<std::vector<unsigned char>> read_module_file(const char* file_name) {
    const Result<InputFile> opened = open_regular_file(file_name);
    RETURN_IF_FAILED(opened);
    const InputFile& file = *opened;
    struct stat status {};
    if (::fstat(::fileno(file.get()), &status) != 0) {
        return read_failure();
    }
    if (status.st_size > largest_module_bytes) {
        return Failure{{}, {}, too_large};
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t count = 0;
    // A file that grows while it is read is cut off one chunk past the limit.
    while (static_cast<long long>(bytes.size()) <= largest_module_bytes &&
           (count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    if (std::ferror(file.get()) != 0) {
        return read_failure();
    }
    if (static_cast<long long>(bytes.size()) > largest_module_bytes) {
        return Failure{{}, {}, too_large};
    }
    if (bytes.empty()) {
        return Failure{{}, {}, "empty file"};
    }
    return bytes;
}
