#pragma once

// The files scrolldemo-frames writes: each under a temporary name in its own folder, renamed
// to its name once complete, so that no file under a frame's name is ever incomplete; on
// SIGINT or SIGTERM (on Windows Ctrl+C, Ctrl+Break or the console's closing) the temporaries are
// removed before the program ends. The system calls are in frame_files_posix.cpp or
// frame_files_windows.cpp.

#include <cstddef>
#include <span>
#include <string>

#include "platform/result/result.h"

// A file being written. Dropping it before finish() removes the temporary.
class FileInProgress {
public:
    // Refuses a name that leads to anything but a regular file or nothing, and then makes the
    // temporary beside it, exclusively: a new regular file of this run.
    explicit FileInProgress(std::string file_name);
    ~FileInProgress();
    FileInProgress(const FileInProgress&) = delete;
    FileInProgress& operator=(const FileInProgress&) = delete;

    // Whether the file was opened, or why it could not be; write() and finish() only when it was.
    const Result<>& status() const { return status_; }
    Result<> write(std::span<const unsigned char> bytes);
    // Closes the temporary and gives it the file's name.
    Result<> finish();

private:
    Failure failure_of(int error) const;
    void abandon();

    std::string file_name_;
    std::string temporary_name_;
    int descriptor_ = -1;
    Result<> status_;
};

// The whole file at once, as FileInProgress writes it.
Result<> write_whole_file(const std::string& file_name, std::span<const unsigned char> bytes);

// From now on SIGINT and SIGTERM (on Windows, its console's requests) remove every temporary,
// print "PROGRAM: stopped by SIGNAL; every file written is complete" on stderr (on a new line
// when `after_progress_line`, so that the progress line stays) and end the program as the
// request ends it. Call it before starting threads.
void remove_temporaries_on_signals(const char* program_name, bool after_progress_line);
