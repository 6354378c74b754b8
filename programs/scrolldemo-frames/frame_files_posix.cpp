#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "platform/files/posix_call.h"
#include "programs/scrolldemo-frames/frame_files_system.h"

namespace {

// Waits for SIGINT or SIGTERM, then stops and ends the program by the signal.
void wait_for_stop_signal(sigset_t signals) {
    int signal_number = 0;
    while (sigwait(&signals, &signal_number) != 0) {
    }
    stop_now(signal_number == SIGINT ? "SIGINT" : "SIGTERM");
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::raise(signal_number);
}

}  // namespace

int create_new_file(const std::string& file_name) {
    return retry_interrupted(
        [&] { return ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
}

long long write_some(int descriptor, const unsigned char* bytes, std::size_t count) {
    return retry_interrupted([&] { return ::write(descriptor, bytes, count); });
}

int close_file(int descriptor) {
    return ::close(descriptor);
}

int replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
}

void remove_file(const std::string& file_name) {
    ::unlink(file_name.c_str());
}

int process_id() {
    return static_cast<int>(::getpid());
}

void call_stop_now_on_stop_requests() {
    // Blocked here, and so in every thread started later, they reach only the waiting thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_stop_signal, signals).detach();
}
