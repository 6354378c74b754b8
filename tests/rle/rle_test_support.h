#pragma once

// Whole-file helpers and a child-process runner for the tests of the codec,
// its file layer and the rlesample program.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace rle_test {

using test_files::Bytes;

using test_files::read_file;
using test_files::write_file;

inline Bytes bytes_of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes repeated(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// "" when equal, otherwise where and how the two first differ.
inline std::string first_mismatch(const Bytes& actual, const Bytes& expected) {
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t offset = 0; offset < common; ++offset) {
        if (actual[offset] != expected[offset]) {
            std::ostringstream text;
            text << "first mismatch at offset " << offset << ": " << int{actual[offset]}
                 << " instead of " << int{expected[offset]};
            return text.str();
        }
    }
    if (actual.size() != expected.size()) {
        return "equal up to offset " + std::to_string(common) + ", then sizes " +
               std::to_string(actual.size()) + " instead of " + std::to_string(expected.size());
    }
    return "";
}

// Where a child's standard output goes: a file the test reads, a full disk, or nowhere (closed).
enum class StandardOutput { captured, full, closed };

// A program started with its standard input on a pipe and its output in files, so that a test
// can look at it while it runs.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::filesystem::path& working_directory,
                 const std::filesystem::path& output_directory,
                 const std::vector<std::string>& arguments = {},
                 StandardOutput standard_output = StandardOutput::captured)
        : stdout_name_((output_directory / "stdout").string()),
          stderr_name_((output_directory / "stderr").string()) {
        int input[2];
        if (::pipe(input) != 0) {
            std::abort();
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::close(input[0]);
            ::close(input[1]);
            const char* out_name =
                standard_output == StandardOutput::full ? "/dev/full" : stdout_name_.c_str();
            const int out = ::open(out_name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(stderr_name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || ::chdir(working_directory.c_str()) != 0) {
                ::_exit(127);
            }
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            ::close(out);
            ::close(err);
            if (standard_output == StandardOutput::closed) {
                ::close(STDOUT_FILENO);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        input_ = input[1];
    }

    ~ChildProcess() {
        close_input();
        if (!exit_status_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // A child that ends without reading its input (--help) has closed the pipe: the write then
    // fails with EPIPE rather than ending the test by SIGPIPE. Ignored only around the write, as
    // an ignored SIGPIPE would pass to every child started later.
    void send(const std::string& bytes) {
        struct sigaction ignore {};
        struct sigaction previous {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        [[maybe_unused]] const ssize_t written = ::write(input_, bytes.data(), bytes.size());
        ::sigaction(SIGPIPE, &previous, nullptr);
    }
    void close_input() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }

    // The exit status once the process has ended within the time; 128 + n when signal n ended it.
    std::optional<int> wait_for_exit(std::chrono::milliseconds time_limit) {
        const auto deadline = std::chrono::steady_clock::now() + time_limit;
        while (!exit_status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return exit_status_;
    }

    std::string standard_output() const { return text_of(stdout_name_); }
    std::string standard_error() const { return text_of(stderr_name_); }

private:
    static std::string text_of(const std::string& file_name) {
        const Bytes bytes = read_file(file_name);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string stdout_name_;
    std::string stderr_name_;
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> exit_status_;
};

}  // namespace rle_test
