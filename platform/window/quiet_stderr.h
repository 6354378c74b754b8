#pragma once

// Standard error sent to nowhere for the life of the object, then restored: for library calls
// that print lines of their own which would only confuse a user. Nothing else may print
// meanwhile; where it cannot be redirected it stays as it is.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;  // the descriptor standard error had, -1 when it was left alone
};
