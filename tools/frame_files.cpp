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

#include "platform/files/posix_call.h"

namespace {

// The temporaries being written. SIGINT and SIGTERM are taken by a thread of their own, which
// holds the lock from then on, so that no temporary is made after it removed them.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> names;
};

Temporaries temporaries;
std::atomic<unsigned> temporaries_made{0};

// Made and noted at once under the lock, so that a signal finds every temporary there is. Made
// exclusively, so it is a new regular file of this run and nothing that was there before.
int make_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    const int descriptor = retry_interrupted(
        [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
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
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_type kind = fs::status(file_name_, error).type();
    if (kind != fs::file_type::regular && kind != fs::file_type::not_found &&
        kind != fs::file_type::none) {
        status_ = Failure{
            "write", file_name_,
            kind == fs::file_type::directory ? std::strerror(EISDIR) : "not a regular file"};
        return;
    }
    temporary_name_ = temporary_name_for(file_name_);
    descriptor_ = make_temporary(temporary_name_);
    if (descriptor_ < 0) {
        status_ = failure_of(errno);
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

Result<> FileInProgress::write(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            retry_interrupted([&] { return ::write(descriptor_, bytes.data(), bytes.size()); });
        if (written < 0) {
            return failure_of(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

Result<> FileInProgress::finish() {
    Result<> finished;
    if (::close(std::exchange(descriptor_, -1)) != 0 ||
        ::rename(temporary_name_.c_str(), file_name_.c_str()) != 0) {
        finished = failure_of(errno);
        ::unlink(temporary_name_.c_str());
    }
    abandon();
    return finished;
}

Result<> write_whole_file(const std::string& file_name, std::span<const unsigned char> bytes) {
    FileInProgress file(file_name);
    if (!file.status()) {
        return file.status();
    }
    if (Result<> written = file.write(bytes); !written) {
        return written;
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
