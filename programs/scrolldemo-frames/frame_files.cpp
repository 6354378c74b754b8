#include "programs/scrolldemo-frames/frame_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "programs/scrolldemo-frames/frame_files_system.h"

namespace {

// The temporaries being written. A request to stop holds the lock from then on, so that no
// temporary is made after it removed them.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> names;
};

Temporaries temporaries;
std::atomic<unsigned> temporaries_made{0};

// What stop_now says; set before any thread starts.
std::string stopping_program;
bool stopping_after_progress_line = false;

// Made and noted at once under the lock, so that a request to stop finds every temporary there
// is.
int make_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    const int descriptor = create_new_file(name);
    if (descriptor >= 0) {
        temporaries.names.insert(name);
    }
    return descriptor;
}

void drop_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    temporaries.names.erase(name);
}

// ".NAME.PID-N.part" beside NAME: hidden where a leading dot hides, and of this run only.
std::string temporary_name_for(const std::string& file_name) {
    const std::filesystem::path path(file_name);
    const std::string unique = std::to_string(process_id()) + "-" +
                               std::to_string(temporaries_made.fetch_add(1)) + ".part";
    return (path.parent_path() / ("." + path.filename().string() + "." + unique)).string();
}

}  // namespace

void stop_now(const char* request_name) {
    temporaries.lock.lock();
    for (const std::string& name : temporaries.names) {
        remove_file(name);
    }
    std::fprintf(stderr, "%s%s: stopped by %s; every file written is complete\n",
                 stopping_after_progress_line ? "\n" : "", stopping_program.c_str(), request_name);
}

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
        close_file(std::exchange(descriptor_, -1));
        remove_file(temporary_name_);
    }
    if (!temporary_name_.empty()) {
        drop_temporary(std::exchange(temporary_name_, std::string()));
    }
}

Result<> FileInProgress::write(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const long long written = write_some(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            return failure_of(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

Result<> FileInProgress::finish() {
    Result<> finished;
    if (close_file(std::exchange(descriptor_, -1)) != 0 ||
        replace_file(temporary_name_, file_name_) != 0) {
        finished = failure_of(errno);
        remove_file(temporary_name_);
    }
    abandon();
    return finished;
}

Result<> write_whole_file(const std::string& file_name, std::span<const unsigned char> bytes) {
    FileInProgress file(file_name);
    RETURN_IF_FAILED(file.status());
    RETURN_IF_FAILED(file.write(bytes));
    return file.finish();
}

void remove_temporaries_on_signals(const char* program_name, bool after_progress_line) {
    stopping_program = program_name;
    stopping_after_progress_line = after_progress_line;
    call_stop_now_on_stop_requests();
}
