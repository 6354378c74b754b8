#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/files/system_file.h"
#include "platform/result/result.h"

// Files written whole under a temporary name in the folder they go to, and renamed to their name
// once complete, so that no file under the name is ever incomplete. A name that is a link is
// written through: the temporary lies beside the file the link leads to, and takes its place.
// Every temporary of the process is known, so that a request to stop can remove them all.

// A file being written. Dropping it before finish() removes the temporary. Its failures have
// the step "write" and name the file as it was given.
class FileInProgress {
public:
    // Refuses a name that leads to anything but a regular file or nothing, or to a file the
    // user may not write, and then makes the temporary: a new regular file of this run, under a
    // name no other file has, with the permissions of the file it is to replace.
    explicit FileInProgress(std::string file_name);
    ~FileInProgress();
    FileInProgress(const FileInProgress&) = delete;
    FileInProgress& operator=(const FileInProgress&) = delete;

    // Whether the file was opened, or why it could not be; write() and finish() only when it was.
    const Result<>& status() const { return status_; }
    Result<> write(std::span<const unsigned char> bytes);
    // Closes the temporary and gives it the file's place.
    Result<> finish();

private:
    Failure failure_of(const Failure& system_failure) const;
    void abandon();

    std::string file_name_;
    std::string temporary_name_;
    SystemFile file_ = no_system_file;
    std::uint64_t written_ = 0;
    Result<> status_;
};

// The whole file at once, as FileInProgress writes it.
Result<> write_whole_file(const std::string& file_name, std::span<const unsigned char> bytes);

// Removes every temporary there is, once: from then on a FileInProgress being made waits for the
// process to end, since it is ending. Safe to call from any thread, also more than once.
void remove_temporaries_for_good();
