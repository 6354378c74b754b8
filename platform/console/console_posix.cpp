// The key wait on POSIX systems (the terminal in raw mode, or one byte of a pipe) and their LF
// line ends.

#include "platform/console/console.h"
#include "platform/console/standard_output.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>

#include "platform/files/posix_call.h"

namespace {

// The bytes of one key arrive together; whatever follows the first byte within this time is
// the rest of it (an escape sequence or a multi-byte character).
constexpr int rest_of_key_milliseconds = 50;

constexpr int restoring_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The settings to restore, reachable from the signal handler.
termios saved_terminal;

bool read_key_byte(unsigned char& byte) {
    return retry_interrupted([&] { return ::read(STDIN_FILENO, &byte, 1); }) == 1;
}

void discard_rest_of_key() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    unsigned char rest[64];
    while (::poll(&input, 1, rest_of_key_milliseconds) > 0 && (input.revents & POLLIN) != 0) {
        if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) {
            return;
        }
    }
}

// Installed with SA_RESETHAND: the raised signal, held back until the handler returns, then
// ends the program as it would have without the handler.
void restore_terminal_and_reraise(int signal_number) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
    std::raise(signal_number);
}

// Raw mode for the lifetime of the object: every key yields its bytes at once, unechoed, and
// Ctrl+C or Ctrl+Z are keys like any other.
class RawTerminal {
public:
    RawTerminal() {
        active_ = ::tcgetattr(STDIN_FILENO, &saved_terminal) == 0;
        if (!active_) {
            return;
        }
        struct sigaction restoring {};
        restoring.sa_handler = restore_terminal_and_reraise;
        restoring.sa_flags = SA_RESETHAND;
        sigemptyset(&restoring.sa_mask);
        for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
            sigaction(restoring_signals[i], &restoring, &previous_actions_[i]);
        }
        termios raw = saved_terminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }

    ~RawTerminal() {
        if (!active_) {
            return;
        }
        // TCSAFLUSH also drops any input still pending, so nothing reaches the shell.
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
        for (std::size_t i = 0; i < std::size(restoring_signals); ++i) {
            sigaction(restoring_signals[i], &previous_actions_[i], nullptr);
        }
    }

    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

private:
    bool active_ = false;
    struct sigaction previous_actions_[std::size(restoring_signals)]{};
};

}  // namespace

void console_wait_for_key() {
    unsigned char first_byte = 0;
    if (!::isatty(STDIN_FILENO)) {
        read_key_byte(first_byte);
        return;
    }
    const RawTerminal raw;
    if (read_key_byte(first_byte)) {
        discard_rest_of_key();
    }
}

std::string with_system_line_ends(std::string_view text) {
    return std::string(text);
}

void end_error_lines_the_system_way() {}

bool write_standard_output(std::string_view bytes) {
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && written;
}

void use_utf8_arguments(int&, char**&) {}
