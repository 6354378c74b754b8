#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/system_file.h"
#include "platform/result/result.h"

// The files library, one layer over one system seam: a FileReader read in blocks (the picture, the
// music), the codec's FileSource and FileDestination (here), and a FileInProgress written under
// a temporary name and renamed when complete (file_in_progress.h). The system's side of all of
// them is system_file.h, in file_posix.cpp or file_windows.cpp; posix_call.h retries an
// interrupted call, windows_error.h words a Windows error as errno. It uses only the system.
//
// The codec's files, one byte at a time at any 64-bit offset: a FileSource that is only read and
// a FileDestination that is created empty and only written. Each keeps a window of its file in
// memory, so that an access inside it is a compare and a load or a store, and no system call.
// Each closes itself when destroyed (a destination writes out its window first) without
// reporting; close() reports.

// True when both names lead to the same file, also through another path or a link, and also
// when that file does not exist yet (a dangling link to the other name).
bool file_same_as(const std::string& first_name, const std::string& second_name);

// Where writing the name puts the bytes: the name itself, or for a link the file it points to,
// through every link, also where that file does not exist yet.
std::string file_name_leads_to(const std::string& file_name);

// Creates the named file empty when the name leads to nothing yet, also through a link that
// dangles; anything that exists is left as it is.
Result<> file_create_if_missing(const std::string& file_name);

// Makes the named directory the working directory; the failure gives the system's reason.
Result<> file_change_directory(const std::string& directory_name);

// A regular file open for reading in blocks at any offset, closed when destroyed. Its failures
// name the file.
class FileReader {
public:
    // Opens the named regular file for reading; a missing file, a directory, a FIFO or a device
    // is refused. A file whose size the system reports as 0 is read whole at once, so that one
    // that has bytes all the same (under /proc) is read as it is, not as empty.
    static Result<FileReader> open(const std::string& file_name);

    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&&) = delete;
    ~FileReader();

    const std::string& name() const { return file_name_; }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    bool is_open() const { return file_ != no_system_file; }

    // Reads `count` bytes at the offset, fewer where the file ends; returns how many.
    Result<std::size_t> read_at(std::uint64_t offset, void* bytes, std::size_t count);

    // The size now, which another writer may have changed since the file was opened.
    Result<std::uint64_t> current_size() const;

    void close();

private:
    FileReader(std::string file_name, SystemFile file, std::uint64_t size);

    std::string file_name_;
    SystemFile file_ = no_system_file;
    std::uint64_t size_ = 0;
    std::vector<char> bytes_read_;  // the whole file where it was read at the open
};

// A regular file read at any offset. Its end is its size when it was opened, so bytes that
// another writer appends later are never reached; close() says when there were such bytes.
class FileSource {
public:
    // Opens the named regular file for reading; a missing file, a directory, a FIFO or a device
    // is refused. The position starts at 0.
    static Result<FileSource> open(const std::string& file_name);

    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&&) = delete;
    ~FileSource();

    // Sets the byte to the one at the offset; the position is then just behind it. At or past
    // the end the byte reads as 0 and the position is the offset. The byte is set rather than
    // returned, so that it stays in a register of the caller's loop.
    void read_at(std::uint64_t offset, std::uint8_t& byte) {
        const std::uint64_t index = offset - window_base_;  // huge when before the window
        if (index < read_limit_) [[likely]] {
            byte = static_cast<std::uint8_t>(window_[index]);
            return;
        }
        byte = read_outside_window(offset);
    }

    // True when the position is at or past the end; also once a read failed, so that a loop
    // over the file stops there.
    bool at_end() const { return at_end_; }

    // Closes the file. Returns the first failure of a read: the system's, or the file's having
    // shrunk below its size at open, found by the first read that needs bytes past the new end;
    // else, when the position reached the end, its having grown past that size.
    Result<> close();

private:
    static constexpr std::uint64_t window_capacity = 64 * 1024;

    explicit FileSource(FileReader file);

    // Serves the byte from the window, moving it to the offset first when it does not hold it,
    // and stores the end test's answer and the limit anew.
    [[gnu::cold]] std::uint8_t read_outside_window(std::uint64_t offset);
    bool fill_window(std::uint64_t offset);
    void fail(Failure failure);  // keeps the first failure and reads nothing more

    FileReader file_;
    Result<> status_;
    std::uint64_t size_ = 0;  // the size at open
    // The end test's answer for the position, stored by the slow path only: the fast path serves
    // only offsets after which the answer is the same, so the position itself is never stored.
    bool at_end_ = true;
    // The window holds the file's bytes window_base_ .. window_base_ + window_length_ - 1. The
    // fast path serves an index below read_limit_: inside the window and before the file's last
    // byte, and none while at_end_ is true. char8_t, unlike unsigned char, cannot alias the
    // fields, so a store elsewhere does not make the compiler reload them.
    std::uint64_t window_base_ = 0;
    std::uint64_t window_length_ = 0;
    std::uint64_t read_limit_ = 0;
    char8_t window_[window_capacity];  // part of the handle: the fast path indexes it from the
                                       // handle's own address
};

// A regular file created empty, or cut to length 0, and written at any offset; an offset at or
// past its end extends it, and a gap reads as zeros.
class FileDestination {
public:
    // Creates the named file empty, or cuts an existing regular file to length 0; a directory, a
    // FIFO, a device or a file that cannot be written is refused and left as it is.
    static Result<FileDestination> create(const std::string& file_name);

    FileDestination(FileDestination&& other) noexcept;
    FileDestination& operator=(FileDestination&&) = delete;
    ~FileDestination();

    // Writes the byte at the offset. Returns false once no write can succeed any more, so that a
    // caller can stop; close() then says why.
    bool write_at(std::uint64_t offset, std::uint8_t byte) {
        const std::uint64_t index = offset - window_base_;
        if (index < write_limit_) [[likely]] {
            window_[index] = static_cast<char8_t>(byte);
            if (byte == 0 && index >= zero_reach_) [[unlikely]] {
                zero_reach_ = index + 1;
            }
            return true;
        }
        return write_outside_window(offset, byte);
    }

    // Writes out what the window holds and closes the file. Returns the first failure of a write
    // or of the close.
    Result<> close();

private:
    static constexpr std::uint64_t window_capacity = 64 * 1024;

    FileDestination(std::string file_name, SystemFile file);

    [[gnu::cold]] bool write_outside_window(std::uint64_t offset, std::uint8_t byte);
    bool move_window(std::uint64_t offset);
    bool flush_window();
    std::uint64_t window_length() const;
    void fail(Failure failure);  // keeps the first failure and writes nothing more

    std::string file_name_;
    SystemFile file_ = no_system_file;
    Result<> status_;
    std::uint64_t file_length_ = 0;  // the file's length with the windows written out so far
    // The window stands for the file's bytes from window_base_ on: the first loaded_length_ read
    // back from the file (only when a write goes back before its written length), then zeros for
    // the gap that a write further on leaves, overwritten by each write. write_limit_ is the
    // whole window, or 0 after a failure, so the fast path stores nothing but the byte, except
    // for a zero byte that reaches further: the furthest non-zero byte shows how far the other
    // writes reached, and window_length finds it, but a zero cannot show it.
    std::uint64_t window_base_ = 0;
    std::uint64_t loaded_length_ = 0;
    std::uint64_t zero_reach_ = 0;
    std::uint64_t write_limit_ = window_capacity;
    char8_t window_[window_capacity];
};
