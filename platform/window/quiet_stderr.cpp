#include "platform/window/quiet_stderr.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

namespace {

// Space for what the libraries print on the way; what goes beyond it is no quiet start and is
// passed on at once.
char held[1 << 16];

void write_all(int descriptor, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

ssize_t read_some(int descriptor, char* bytes, std::size_t count) {
    ssize_t done = 0;
    do {
        done = ::read(descriptor, bytes, count);
    } while (done < 0 && errno == EINTR);
    return done;
}

// The holding process, forked from a program that may have threads: system calls only. It
// reads the lines until every writer has gone, then drops them when the program said so
// beforehand, and passes them on to standard error when the program ended without saying it.
[[noreturn]] void hold_lines(int lines, int finished, int standard_error) {
    // Ended only by the program's end, whatever signal the terminal sends the two of them.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        ::sigaction(signal_number, &ignore, nullptr);
    }
    std::size_t count = 0;
    for (;;) {
        if (count == sizeof held) {
            write_all(standard_error, held, count);
            count = 0;
        }
        const ssize_t got = read_some(lines, held + count, sizeof held - count);
        if (got <= 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    char said = 0;
    if (read_some(finished, &said, 1) != 1) {
        write_all(standard_error, held, count);
    }
    ::_exit(0);
}

}  // namespace

QuietStderr::QuietStderr() {
    int lines[2];
    int finished[2];
    if (::pipe2(lines, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(finished, O_CLOEXEC) != 0) {
        ::close(lines[0]);
        ::close(lines[1]);
        return;
    }
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    holder_ = saved_ >= 0 ? ::fork() : -1;
    if (holder_ == 0) {
        ::close(lines[1]);
        ::close(finished[1]);
        hold_lines(lines[0], finished[0], saved_);
    }
    ::close(lines[0]);
    ::close(finished[0]);
    if (holder_ < 0 || ::dup2(lines[1], STDERR_FILENO) < 0) {
        ::close(lines[1]);
        ::close(finished[1]);
        if (saved_ >= 0) {
            ::close(saved_);
            saved_ = -1;
        }
        if (holder_ > 0) {
            ::waitpid(holder_, nullptr, 0);
            holder_ = -1;
        }
        return;
    }
    ::close(lines[1]);
    finished_ = finished[1];
}

QuietStderr::~QuietStderr() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stderr);
    const char drop = 1;
    write_all(finished_, &drop, 1);
    ::close(finished_);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    // Every line is settled before the program prints on.
    while (::waitpid(holder_, nullptr, 0) < 0 && errno == EINTR) {
    }
}
