// The system's side of the file layer on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/system_file.h"

namespace {

// 0 for a regular file, EISDIR for a directory, not_a_regular_file for any other kind.
int kind_refusal(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return 0;
    }
    return S_ISDIR(status.st_mode) ? EISDIR : not_a_regular_file;
}

}  // namespace

int open_regular(const std::string& file_name, int flags, int& refusal) {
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

long long read_at(int descriptor, void* buffer, std::size_t count, std::uint64_t offset) {
    return retry_interrupted(
        [&] { return ::pread(descriptor, buffer, count, static_cast<off_t>(offset)); });
}

long long write_at(int descriptor, const void* buffer, std::size_t count, std::uint64_t offset) {
    return retry_interrupted(
        [&] { return ::pwrite(descriptor, buffer, count, static_cast<off_t>(offset)); });
}

long long open_file_size(int descriptor) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

int close_descriptor(int descriptor) {
    return ::close(descriptor);
}

std::optional<FileIdentity> file_identity(const std::string& file_name) {
    struct stat status {};
    if (::stat(file_name.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}
