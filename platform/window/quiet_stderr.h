#pragma once

#include <sys/types.h>

// What libraries print on standard error, held back for the life of the object and then
// dropped: for library calls that print lines of their own which would only confuse a user.
// Standard error itself stays open throughout: a process of its own holds the lines, and passes
// them on after all when the program ends before the object goes (a crash inside the library,
// a sanitizer's report, a line of ours before an exit), so that nothing of such an end is lost.
// Lines of the program's own printed meanwhile are held back with the rest. Where standard error
// cannot be filtered it stays as it is.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;     // the descriptor standard error had, -1 when it was left alone
    int finished_ = -1;  // told the holding process that the lines are to be dropped
    pid_t holder_ = -1;
};
