// The files library's system calls on POSIX systems: opening only regular files, positioned reads
// and writes, new files for temporaries and their renaming.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/posix_call.h"
#include "platform/files/system_file.h"

namespace {

constexpr char not_a_regular_file[] = "not a regular file";

Failure system_failure(const char* step, int error_number) {
    return {step, {}, std::strerror(error_number)};
}

// Why a file of this kind is refused: nothing for a regular file, the system's own words for a
// directory, "not a regular file" for a FIFO, a device or a socket.
const char* kind_refusal(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return nullptr;
    }
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : not_a_regular_file;
}

// Opens the name with the flags (a created file gets mode 0666 less the umask) when it leads
// to a regular file, or to nothing yet and the flags create it. Another kind of file is refused
// before it is opened, and once more after, in case it was swapped in between.
Result<int> open_regular(const std::string& file_name, int flags, const char* step) {
    struct stat status {};
    if (::stat(file_name.c_str(), &status) == 0 && kind_refusal(status) != nullptr) {
        return Failure{step, {}, kind_refusal(status)};
    }
    const int descriptor = retry_interrupted(
        [&] { return ::open(file_name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666); });
    if (descriptor < 0) {
        return system_failure(step, errno);
    }
    if (::fstat(descriptor, &status) != 0) {
        const int error_number = errno;
        ::close(descriptor);
        return system_failure(step, error_number);
    }
    if (const char* refusal = kind_refusal(status)) {
        ::close(descriptor);
        return Failure{step, {}, refusal};
    }
    return descriptor;
}

int descriptor_of(SystemFile file) {
    return static_cast<int>(file);
}

}  // namespace

Result<SystemFile> system_open(const std::string& file_name, FileUse use) {
    const bool create = use == FileUse::create;
    Result<int> descriptor = open_regular(file_name, create ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY,
                                          create ? "create" : "open");
    RETURN_IF_FAILED(descriptor);
    return SystemFile{*descriptor};
}

Result<std::optional<SystemFile>> system_create_new(const std::string& file_name) {
    const int descriptor = retry_interrupted(
        [&] { return ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (descriptor < 0) {
        if (errno == EEXIST) {
            return std::optional<SystemFile>();
        }
        return system_failure("create", errno);
    }
    return std::optional<SystemFile>(descriptor);
}

Result<std::uint64_t> system_size(SystemFile file) {
    struct stat status {};
    if (::fstat(descriptor_of(file), &status) != 0) {
        return system_failure("open", errno);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

Result<std::size_t> system_read_at(SystemFile file, std::uint64_t offset, void* bytes,
                                   std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t read = retry_interrupted([&] {
            return ::pread(descriptor_of(file), static_cast<char*>(bytes) + done, count - done,
                           static_cast<off_t>(offset + done));
        });
        if (read < 0) {
            return system_failure("read", errno);
        }
        if (read == 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    return done;
}

Result<> system_write_at(SystemFile file, std::uint64_t offset, const void* bytes,
                         std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t written = retry_interrupted([&] {
            return ::pwrite(descriptor_of(file), static_cast<const char*>(bytes) + done,
                            count - done, static_cast<off_t>(offset + done));
        });
        if (written < 0) {
            return system_failure("write", errno);
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

Result<> system_close(SystemFile file) {
    if (::close(descriptor_of(file)) != 0) {
        return system_failure("close", errno);
    }
    return {};
}

Result<> system_create_if_missing(const std::string& file_name) {
    struct stat status {};
    if (::stat(file_name.c_str(), &status) == 0) {
        return {};
    }
    Result<int> descriptor = open_regular(file_name, O_WRONLY | O_CREAT, "create");
    RETURN_IF_FAILED(descriptor);
    if (::close(*descriptor) != 0) {
        return system_failure("create", errno);
    }
    return {};
}

const char* system_refused_name(const std::string&) {
    return nullptr;
}

Result<> system_take_place_of(SystemFile temporary, const std::string& file_name) {
    struct stat status {};
    if (::stat(file_name.c_str(), &status) != 0) {
        return {};  // nothing there yet
    }
    if (::access(file_name.c_str(), W_OK) != 0) {
        return system_failure("write", errno);
    }
    const int descriptor = descriptor_of(temporary);
    // The owner where the user may give it (root may); else the file becomes the user's, as
    // any file written anew does. Before the mode, which a change of owner may clear bits of.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
        // (A refusal leaves it the user's; glibc's fortified build refuses a (void) cast.)
        [[maybe_unused]] const int refused = ::fchown(descriptor, status.st_uid, status.st_gid);
    }
    if (::fchmod(descriptor, status.st_mode & 07777) != 0) {
        return system_failure("write", errno);
    }
    return {};
}

Result<> system_replace(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return system_failure("write", errno);
    }
    return {};
}

Result<> system_change_directory(const std::string& directory_name) {
    if (::chdir(directory_name.c_str()) != 0) {
        return system_failure("change into directory", errno);
    }
    return {};
}

void system_remove(const std::string& file_name) {
    ::unlink(file_name.c_str());
}

long long system_process_id() {
    return ::getpid();
}
