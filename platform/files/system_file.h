#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The system's side of the file layer, one version per system (file_posix.cpp,
// file_windows.cpp): opening regular files, positioned reads and writes, and what tells two
// files apart.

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

// Opens the name with the O_ flags (a created file gets mode 0666 less the umask) when it leads
// to a regular file, or to nothing yet and the flags create it. Returns the descriptor, or -1
// with `refusal` set to the errno value or not_a_regular_file. Another kind of file is refused
// before it is opened, and once more after, in case it was swapped in between.
int open_regular(const std::string& file_name, int flags, int& refusal);

// Reads up to `count` bytes at the offset, leaving no position behind; returns how many, 0 at
// the end of the file, or -1 with errno set.
long long read_at(int descriptor, void* buffer, std::size_t count, std::uint64_t offset);

// Writes up to `count` bytes at the offset; returns how many, or -1 with errno set.
long long write_at(int descriptor, const void* buffer, std::size_t count, std::uint64_t offset);

// The length of the open file, or -1 with errno set.
long long open_file_size(int descriptor);

// Closes the descriptor; 0, or -1 with errno set.
int close_descriptor(int descriptor);

// What tells two files apart: the volume they are on and their number there.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t number = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that the name leads to, nothing when it leads to none.
std::optional<FileIdentity> file_identity(const std::string& file_name);
