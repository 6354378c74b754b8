#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "programs/scrolldemo-frames/frame_files_system.h"

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

const char* signal_name(int signal_number) {
    switch (signal_number) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

bool ignored_at_start(int signal_number) {
    struct sigaction action {};
    return ::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Waits for a stop signal, then stops and ends the program by the signal, whose action is still
// the default one.
void wait_for_stop_signal(sigset_t signals) {
    int signal_number = 0;
    while (sigwait(&signals, &signal_number) != 0) {
    }
    stop_now(signal_name(signal_number));
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    std::raise(signal_number);
    std::_Exit(EXIT_FAILURE);  // not reached: each stop signal ends the program by default
}

}  // namespace

void call_stop_now_on_stop_requests() {
    // Blocked here, and so in every thread started later, they reach only the waiting thread. One
    // ignored at the start, as a shell does for a background job or under nohup, stays ignored.
    sigset_t signals;
    sigemptyset(&signals);
    bool any_waited_for = false;
    for (const int signal_number : stop_signals) {
        if (!ignored_at_start(signal_number)) {
            sigaddset(&signals, signal_number);
            any_waited_for = true;
        }
    }
    if (!any_waited_for) {
        return;
    }
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_for_stop_signal, signals).detach();
}
