// The files scrolldemo-frames writes, on Windows: the same temporaries renamed into place as on
// POSIX systems, made exclusively in binary, put in place by MoveFileEx, and removed when
// Ctrl+C, Ctrl+Break or the console's closing ends the program.

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "tools/frame_files.h"

namespace {

// The temporaries being written. The console's control handler holds the lock from the moment
// it runs, so that no temporary is made after it removed them.
struct Temporaries {
    std::mutex lock;
    std::set<std::string> names;
};

Temporaries temporaries;
std::atomic<unsigned> temporaries_made{0};

std::string stopping_program;
bool stopping_after_progress_line = false;

// The errno value closest to the system's reason, so that the messages read as elsewhere.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

// Made and noted at once under the lock, so that Ctrl+C finds every temporary there is.
int make_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    const int descriptor =
        _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    if (descriptor >= 0) {
        temporaries.names.insert(name);
    }
    return descriptor;
}

void drop_temporary(const std::string& name) {
    const std::lock_guard held(temporaries.lock);
    temporaries.names.erase(name);
}

const char* event_name(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return "Ctrl+C";
        case CTRL_BREAK_EVENT:
            return "Ctrl+Break";
        default:
            return "the console's closing";
    }
}

// Removes the temporaries, then lets the default handler end the program.
BOOL WINAPI stop_on_control_event(DWORD event) {
    temporaries.lock.lock();
    for (const std::string& name : temporaries.names) {
        _unlink(name.c_str());
    }
    std::fprintf(stderr, "%s%s: stopped by %s; every file written is complete\n",
                 stopping_after_progress_line ? "\n" : "", stopping_program.c_str(),
                 event_name(event));
    return FALSE;
}

// ".NAME.PID-N.part" beside NAME: of this run only.
std::string temporary_name_for(const std::string& file_name) {
    const std::filesystem::path path(file_name);
    const std::string unique =
        std::to_string(_getpid()) + "-" + std::to_string(temporaries_made.fetch_add(1)) + ".part";
    return (path.parent_path() / ("." + path.filename().string() + "." + unique)).string();
}

}  // namespace

FileInProgress::FileInProgress(std::string file_name) : file_name_(std::move(file_name)) {
    struct _stat64 status {};
    if (_stat64(file_name_.c_str(), &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFREG) {
        status_ = Failure{
            "write", file_name_,
            (status.st_mode & _S_IFMT) == _S_IFDIR ? std::strerror(EISDIR) : "not a regular file"};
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
        _close(std::exchange(descriptor_, -1));
        _unlink(temporary_name_.c_str());
    }
    if (!temporary_name_.empty()) {
        drop_temporary(std::exchange(temporary_name_, std::string()));
    }
}

Result<> FileInProgress::write(std::span<const unsigned char> bytes) {
    constexpr std::size_t largest_write = 1 << 30;
    while (!bytes.empty()) {
        const int written = _write(descriptor_, bytes.data(),
                                   static_cast<unsigned>(std::min(bytes.size(), largest_write)));
        if (written < 0) {
            return failure_of(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

Result<> FileInProgress::finish() {
    Result<> finished;
    if (_close(std::exchange(descriptor_, -1)) != 0) {
        finished = failure_of(errno);
    } else if (MoveFileExA(temporary_name_.c_str(), file_name_.c_str(),
                           MOVEFILE_REPLACE_EXISTING) == 0) {
        finished = failure_of(errno_of(GetLastError()));
    }
    if (!finished) {
        _unlink(temporary_name_.c_str());
    }
    abandon();
    return finished;
}

Result<> write_whole_file(const std::string& file_name, std::span<const unsigned char> bytes) {
    FileInProgress file(file_name);
    if (!file.status()) {
        return file.status();
    }
    if (Result<> written = file.write(bytes); !written) {
        return written;
    }
    return file.finish();
}

void remove_temporaries_on_signals(const char* program_name, bool after_progress_line) {
    stopping_program = program_name;
    stopping_after_progress_line = after_progress_line;
    SetConsoleCtrlHandler(stop_on_control_event, TRUE);
}
