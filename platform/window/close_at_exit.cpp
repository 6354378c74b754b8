/*
 * Keeps a lock-guarded list of open windows for one exit handler to stop; their owners add and
 * remove them.
 */
#include "platform/window/close_at_exit.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Initialised before main, so destroyed only after the handler has run.
std::mutex open_windows_lock;
std::vector<ClosedAtExit*> open_windows;

void close_open_windows() {
    std::vector<ClosedAtExit*> windows;
    {
        // Held only for the copy: a window's stop() may call forget_at_exit, which takes this lock
        // and would deadlock.
        std::lock_guard<std::mutex> hold(open_windows_lock);
        windows = open_windows;
    }
    for (ClosedAtExit* window : windows) {
        if (!window->runs_this_thread()) {
            window->stop();
        }
    }
}

}  // namespace

void close_at_exit(ClosedAtExit& window) {
    std::lock_guard<std::mutex> hold(open_windows_lock);
    open_windows.push_back(&window);
    // A static's initialiser runs once, so later windows register no second handler.
    static const int registered = std::atexit(close_open_windows);
    static_cast<void>(registered);
}

void forget_at_exit(ClosedAtExit& window) {
    std::lock_guard<std::mutex> hold(open_windows_lock);
    std::erase(open_windows, &window);
}
