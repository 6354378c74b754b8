#include "tools/frame_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/files/regular_file.h"

namespace {

// The temporaries being written, for the signal handler, which may only read what is complete:
// a slot's name is filled in while it is claimed, and it is removed only while it is in use.
enum SlotState : int { slot_free, slot_claimed, slot_in_use };
constexpr std::size_t slot_count = 256;
constexpr std::size_t longest_name = 4096;

struct Slot {
    std::atomic<int> state{slot_free};
    std::array<char, longest_name> name{};
};

std::array<Slot, slot_count> slots;
std::atomic<unsigned> temporaries_made{0};
const char* signal_program_name = "";
bool signal_after_progress_line = false;

// A free slot holding `name`, waiting while every slot is taken; -1 for a name too long.
int claim_slot(const std::string& name) {
    if (name.size() >= longest_name) {
        return -1;
    }
    for (std::size_t index = 0;; index = (index + 1) % slot_count) {
        int expected = slot_free;
        if (slots[index].state.compare_exchange_strong(expected, slot_claimed)) {
            std::memcpy(slots[index].name.data(), name.c_str(), name.size() + 1);
            slots[index].state.store(slot_in_use);
            return static_cast<int>(index);
        }
        if (index == slot_count - 1) {
            std::this_thread::yield();
        }
    }
}

void release_slot(int slot) {
    if (slot >= 0) {
        slots[static_cast<std::size_t>(slot)].state.store(slot_free);
    }
}

void write_text(const char* text) {
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    static_cast<void>(ignored);
}

// Async-signal-safe calls only. The program ends inside the handler, so that no other thread
// goes on to make another temporary.
void on_stop_signal(int signal_number) {
    for (Slot& slot : slots) {
        if (slot.state.load() == slot_in_use) {
            ::unlink(slot.name.data());
        }
    }
    write_text(signal_after_progress_line ? "\n" : "");
    write_text(signal_program_name);
    write_text(signal_number == SIGINT ? ": stopped by SIGINT" : ": stopped by SIGTERM");
    write_text("; every file written is complete\n");
    std::signal(signal_number, SIG_DFL);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &this_signal, nullptr);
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
    slot_ = claim_slot(temporary_name_);
    if (slot_ < 0) {
        failure_ = failure_of(ENAMETOOLONG);
        return;
    }
    int refusal = 0;
    descriptor_ = open_regular(temporary_name_, O_WRONLY | O_CREAT | O_EXCL, refusal);
    if (descriptor_ < 0) {
        failure_ = refusal == not_a_regular_file
                       ? Failure{"write", file_name_, "not a regular file"}
                       : failure_of(refusal);
        abandon();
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
        ::close(descriptor_);
        descriptor_ = -1;
        ::unlink(temporary_name_.c_str());
    }
    release_slot(slot_);
    slot_ = -1;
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
    const int descriptor = std::exchange(descriptor_, -1);
    if (::close(descriptor) != 0) {
        const Failure failure = failure_of(errno);
        ::unlink(temporary_name_.c_str());
        abandon();
        return failure;
    }
    if (::rename(temporary_name_.c_str(), file_name_.c_str()) != 0) {
        const Failure failure = failure_of(errno);
        ::unlink(temporary_name_.c_str());
        abandon();
        return failure;
    }
    abandon();
    return std::nullopt;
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
    signal_program_name = program_name;
    signal_after_progress_line = after_progress_line;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    for (const int signal_number : {SIGINT, SIGTERM}) {
        ::sigaction(signal_number, &action, nullptr);
    }
}
