#pragma once

// The result library: the one shape in which every library and program hands back what it made, or
// the Failure that kept it from being made. It uses nothing but the standard library.

#include <optional>
#include <string>
#include <utility>
#include <variant>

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

// The failure for a caller that names the subject in a line of its own.
inline Failure without_subject(Failure failure) {
    failure.subject.clear();
    return failure;
}

// The one shape in which every library hands back what it made, or the Failure that kept it from
// being made. `Result<>` is a step that makes nothing: done, or why not.
template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only when not ok().
    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }

    // Only when not ok().
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

// Hands the failure back to the caller when the result holds one: `RETURN_IF_FAILED(opened);`
// for a named result, `RETURN_IF_FAILED(step());` for one used only here. The expression is
// evaluated once; its failure converts to the caller's own Result.
#define RETURN_IF_FAILED(result_expression)                                 \
    do {                                                                    \
        if (auto&& checked_result = (result_expression); !checked_result) { \
            return checked_result.failure();                                \
        }                                                                   \
    } while (false)
