#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files/failure.h"

// Every file that the programs read or write is opened through here: only a regular file is
// opened, since a FIFO or a device named in its place could keep the program waiting, or feed
// it, for ever, and holds no bytes to read back.

// The reason, beside the errno values, that a name is refused: it leads to a FIFO, a device
// or a socket.
constexpr int not_a_regular_file = -1;

// Makes the system call again while it fails with EINTR; returns its last result.
template <typename Call>
auto retry_interrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// 0 for a regular file, EISDIR for a directory, not_a_regular_file for any other kind.
inline int kind_refusal(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return 0;
    }
    return S_ISDIR(status.st_mode) ? EISDIR : not_a_regular_file;
}

// Opens the name with the flags (a created file gets mode 0666 less the umask) when it leads
// to a regular file, or to nothing yet and the flags create it. Returns the descriptor, or -1
// with `refusal` set to the errno value or not_a_regular_file. Another kind of file is refused
// before it is opened, and once more after, in case it was swapped in between.
inline int open_regular(const std::string& file_name, int flags, int& refusal) {
    struct stat status {};
    if (::stat(file_name.c_str(), &status) == 0 && kind_refusal(status) != 0) {
        refusal = kind_refusal(status);
        return -1;
    }
    const int descriptor = retry_interrupted(
        [&] { return ::open(file_name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666); });
    if (descriptor < 0) {
        refusal = errno;
        return -1;
    }
    refusal = ::fstat(descriptor, &status) != 0 ? errno : kind_refusal(status);
    if (refusal != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using ReadFile = std::unique_ptr<std::FILE, FileCloser>;

// The named regular file open for reading in binary, or null with `failure` saying why not
// ("cannot open: No such file or directory", "cannot open: not a regular file"); it names no
// subject, since the caller names the file in its own line.
inline ReadFile open_regular_file(const std::string& file_name, Failure& failure) {
    int refusal = 0;
    const int descriptor = open_regular(file_name, O_RDONLY, refusal);
    if (descriptor < 0) {
        // A directory is refused as every other kind that is not a regular file.
        const bool other_kind = refusal == not_a_regular_file || refusal == EISDIR;
        failure = {"open", {}, other_kind ? "not a regular file" : std::strerror(refusal)};
        return nullptr;
    }
    ReadFile file(::fdopen(descriptor, "rb"));
    if (!file) {
        failure = {"open", {}, std::strerror(errno)};
        ::close(descriptor);
    }
    return file;
}
