#pragma once

#include <cerrno>

// For the POSIX files of every platform library: a system call that a signal interrupted
// (EINTR) has done nothing yet and is made again.

// Makes the system call again while it fails with EINTR; returns its last result.
template <typename Call>
auto retry_interrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}
