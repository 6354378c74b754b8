#include "tools/frame_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/files/regular_file.h"

namespace {

// The temporaries being written. SIGINT and SIGTERM are taken by a thread of their own, which
// holds the lock from then on, so that no temporary is made after it removed them.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> names;
};

Temporaries temporaries;
std::atomic<unsigned> temporaries_made{0};

// Made and noted at once under the lock, so that a signal finds every temporary there is.
int make_temporary(const std::string& name, int& refusal) {
    const std::lock_guard held(temporaries.lock);
    const int descriptor = open_regular(name, O_WRONLY | O_CREAT | O_EXCL, refusal);
    if (descriptor >= 0) {
        temporaries.names.insert(name);
    }
    return descriptor;
}

void drop_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    temporaries.names.erase(name);
}

// Waits for SIGINT or SIGTERM, then removes the temporaries and ends the program by the
// signal.
void stop_on_signals(sigset_t signals, std::string program_name, bool after_progress_line) {
    int signal_number = 0;
    while (sigwait(&signals, &signal_number) != 0) {
    }
    temporaries.lock.lock();
    for (const std::string& name : temporaries.names) {
        ::unlink(name.c_str());
    }
    std::fprintf(stderr, "%s%s: stopped by %s; every file written is complete\n",
                 after_progress_line ? "\n" : "", program_name.c_str(),
                 signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::raise(signal_number);
}

// ".NAME.PID-N.part" beside NAME: hidden, and of this run only.
std::string temporary_name_for(const std::string& file_name) {
    const std::filesystem::path path(file_name);
    const std::string unique =
        std::to_string(::getpid()) + "-" + std::to_string(temporaries_made.fetch_add(1)) + ".part";
    return (path.parent_path() / ("." + path.filename().string() + "." + unique)).string();
}

}  // namespace

FileInProgress::FileInProgress(std::string file_name) : file_name_(std::move(file_name)) {
    struct stat status {};
    if (::stat(file_name_.c_str(), &status) == 0 && kind_refusal(status) != 0) {
        failure_ =
            Failure{"write", file_name_,
                    kind_refusal(status) == EISDIR ? std::strerror(EISDIR) : "not a regular file"};
        return;
    }
    temporary_name_ = temporary_name_for(file_name_);
    int refusal = 0;
    descriptor_ = make_temporary(temporary_name_, refusal);
    if (descriptor_ < 0) {
        failure_ = refusal == not_a_regular_file
                       ? Failure{"write", file_name_, "not a regular file"}
                       : failure_of(refusal);
        temporary_name_.clear();
    }
}

FileInProgress::~FileInProgress() {
    abandon();
}

Failure FileInProgress::failure_of(int error) const {
    return {"write", file_name_, std::strerror(error)};
}

void FileInProgress::abandon() {
    if (descriptor_ >= 0) {
        ::close(std::exchange(descriptor_, -1));
        ::unlink(temporary_name_.c_str());
    }
    if (!temporary_name_.empty()) {
        drop_temporary(std::exchange(temporary_name_, std::string()));
    }
}

std::optional<Failure> FileInProgress::write(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            retry_interrupted([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
        if (written < 0) {
            return failure_of(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

std::optional<Failure> FileInProgress::finish() {
    std::optional<Failure> failure;
    if (::close(std::exchange(descriptor_, -1)) != 0 ||
        ::rename(temporary_name_.c_str(), file_name_.c_str()) != 0) {
        failure = failure_of(errno);
        ::unlink(temporary_name_.c_str());
    }
    abandon();
    return failure;
}

std::optional<Failure> write_whole_file(const std::string& file_name,
                                        std::span<const unsigned char> bytes) {
    FileInProgress file(file_name);
    if (file.failure()) {
        return file.failure();
    }
    if (auto failure = file.write(bytes)) {
        return failure;
    }
    return file.finish();
}

void remove_temporaries_on_signals(const char* program_name, bool after_progress_line) {
    // Blocked here, and so in every thread started later, they reach only the waiting thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(stop_on_signals, signals, std::string(program_name), after_progress_line).detach();
}
