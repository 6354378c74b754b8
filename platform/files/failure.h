#pragma once

#include <string>

// What went wrong, for the one line a user reads on stderr: the step that failed, the file or
// thing it failed on, and why. Failures travel up the layers in this shape and only
// failure_text turns one into words, so that every message reads the same way.
struct Failure {
    std::string what;     // the step, as a verb: "open", "write", "create directory"; empty when
                          // no step failed but the thing itself is at fault
    std::string subject;  // the file or thing: "sampletxt.rle", "a 640x480 window"; empty when
                          // the caller names it in a line of its own
    std::string reason;   // why: the system's reason ("Is a directory") or the layer's own
};

// "cannot write out.rle: Permission denied", without a subject "cannot open: Is a directory";
// without a step "out.rle is truncated: …", the subject followed by the reason.
inline std::string failure_text(const Failure& failure) {
    if (failure.what.empty()) {
        return failure.subject.empty() ? failure.reason : failure.subject + " " + failure.reason;
    }
    std::string text = "cannot " + failure.what;
    if (!failure.subject.empty()) {
        text += " " + failure.subject;
    }
    return text + ": " + failure.reason;
}
