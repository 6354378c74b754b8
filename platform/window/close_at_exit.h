#pragma once

// The windows still up as the program ends (a Screen released rather than destroyed, or a
// program ended by exit while it runs) are closed by an exit handler, before the libraries
// under them shut down.

class ClosedAtExit {
public:
    virtual ~ClosedAtExit() = default;
    // Ends the window's presentation thread, which removes the window.
    virtual void stop() = 0;
    // True on the window's presentation thread itself, which is left to end with the program
    // when a library calls exit from it.
    virtual bool runs_this_thread() const = 0;
};

// From now on `window` is closed at exit. The handler is registered at the first call, once
// the first window's libraries have started, so that it runs before their own exit handlers.
void close_at_exit(ClosedAtExit& window);

// `window` is closed by its owner: the handler forgets it. Does nothing for one it never knew.
void forget_at_exit(ClosedAtExit& window);
