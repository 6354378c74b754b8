#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// The demo's input files (the picture, the music) are read through this: only a regular file is
// opened, since a FIFO or a device named in its place could keep the reader waiting, or feed
// it, for ever.

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using ReadFile = std::unique_ptr<std::FILE, FileCloser>;

// The named regular file open for reading in binary, or null with `reason` saying why not
// ("cannot open: No such file or directory", "cannot open: not a regular file").
inline ReadFile open_regular_file(const std::string& file_name, std::string& reason) {
    const int descriptor = ::open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = std::string("cannot open: ") + std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        reason = "cannot open: not a regular file";
        return nullptr;
    }
    ReadFile file(::fdopen(descriptor, "rb"));
    if (!file) {
        reason = std::string("cannot open: ") + std::strerror(errno);
        ::close(descriptor);
    }
    return file;
}
