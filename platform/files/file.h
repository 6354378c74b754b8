#pragma once

#include <cstdint>
#include <string>

#include "platform/files/failure.h"
#include "platform/files/system_file.h"

// Byte-addressed file access for the RLE codec: one byte read or written at a time, at any
// 64-bit offset. A BinaryFile keeps a window of the file in memory, so reads and writes that
// fall inside it are a few inline instructions and no system call.

// The operation that failed.
enum class FileStep { create, open, read, write, close };

// The outcome of file operations: ok, or the first step that failed and the system's reason.
struct FileStatus {
    // The layer's own reason beside the system's: the name is a FIFO, a device or a socket,
    // which could block the open or hold no bytes to read back.
    static constexpr int not_a_regular_file = ::not_a_regular_file;

    FileStep step = FileStep::open;
    int error_number = 0;  // an errno value or not_a_regular_file; 0 when ok

    bool ok() const { return error_number == 0; }
};

// The failure of a status that is not ok, on the named file: the step, the file and the reason,
// for "cannot write out.rle: Permission denied".
Failure file_failure(const FileStatus& status, const std::string& file_name);

// Creates the named file empty, or cuts an existing one to length 0, and closes it again.
FileStatus file_create_empty(const std::string& file_name);

// True when both names lead to the same file, also through another path or a link, and also
// when that file does not exist yet (a dangling link to the other name).
bool file_same_as(const std::string& first_name, const std::string& second_name);

// An open file and its window. After any failure the handle acts as closed and keeps that
// failure for file_close. Closes itself, without reporting, when destroyed.
class BinaryFile {
public:
    // Opens for reading and writing, creating a missing file empty; a file that cannot be opened
    // for writing is opened for reading only. Records the size at this moment; the position
    // starts at 0. A file that cannot be opened at all leaves the handle closed.
    explicit BinaryFile(const std::string& file_name);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

private:
    friend void file_read_byte(BinaryFile& file, std::uint64_t offset, std::uint8_t& byte);
    friend bool file_write_byte(BinaryFile& file, std::uint64_t offset, std::uint8_t byte);
    friend bool file_at_end(const BinaryFile& file);
    friend FileStatus file_close(BinaryFile& file);

    static constexpr std::uint64_t window_capacity = 64 * 1024;

    // The slow paths of read and write: they serve the byte from the window when it holds it,
    // move the window to the offset otherwise, store the end-of-file answer and set the limits
    // anew. The read returns the byte rather than storing it, so that the caller's byte never
    // leaves a register.
    [[gnu::cold]] std::uint8_t read_outside_window(std::uint64_t offset, std::uint8_t old_byte);
    [[gnu::cold]] bool write_outside_window(std::uint64_t offset, std::uint8_t byte);
    void set_limits();
    void settle_window_length();
    bool move_window(std::uint64_t offset);
    bool flush_window();
    void fail(FileStep step, int error_number);    // keeps the first failure, then acts closed
    void record(FileStep step, int error_number);  // keeps the first failure only
    void release();                                // forgets the descriptor and the window

    int descriptor_ = -1;
    int write_refusal_ = 0;  // why the open for writing failed, reported when a write is tried
    FileStatus status_;
    std::uint64_t size_at_open_ = 0;  // 0 while closed, so a closed handle is at its end
    std::uint64_t file_size_ = 0;     // the file's length with the windows written out so far
    // The end-of-file test's answer for the position, stored by the slow paths only: the fast
    // paths serve only offsets after which the test answers as before, so they need not store
    // the position, and the test is one load.
    bool at_end_ = true;

    // The window holds the file's bytes window_base_ .. window_base_ + window_length_ - 1, and
    // zeros after them, which stand for the hole that a write beyond the end leaves. char8_t,
    // unlike unsigned char, cannot alias the fields around it, so a store into the window does
    // not make the compiler reload them.
    char8_t window_[window_capacity];  // filled by move_window; part of the handle, so that the
                                       // fast paths index it from the handle's own address
    std::uint64_t window_base_ = 0;
    std::uint64_t window_length_ = 0;
    bool window_dirty_ = false;
    // Each fast path is one compare of the index into the window with its limit, and stores
    // nothing but the byte: on this kind of machine every further store per byte costs as much
    // as the rest of the byte's work. write_limit_ is 0 until the window holds changes, so the
    // first write into a clean window, and every write to a file open for reading only, takes
    // the slow path. read_limit_ never passes window_length_, so every read at or past the end
    // takes the slow path and stores its end-of-file answer.
    std::uint64_t read_limit_ = 0;
    std::uint64_t write_limit_ = 0;
    // How far fast writes of zero bytes reached. Past window_length_ the window is zero until
    // written, so the furthest non-zero byte shows how far the other fast writes reached and
    // settle_window_length finds it when the window is written out; a zero byte cannot show it.
    std::uint64_t zero_reach_ = 0;
};

// Reads the byte at the offset; the position is then just behind it. At or past the end of the
// file the byte reads as 0 and the position is the offset. On a closed handle nothing happens
// and the byte keeps its value.
inline void file_read_byte(BinaryFile& file, std::uint64_t offset, std::uint8_t& byte) {
    const std::uint64_t index = offset - file.window_base_;  // huge when before the window
    if (index < file.read_limit_) [[likely]] {
        byte = static_cast<std::uint8_t>(file.window_[index]);
        return;
    }
    byte = file.read_outside_window(offset, byte);
}

// Writes the byte at the offset, extending the file when the offset is at or past its end (a gap
// reads as zeros); the position is then just behind it. On a closed or read-only handle nothing is
// written, and the handle records the failure for file_close. Returns false once no write on
// the handle can succeed any more, so that a caller can stop; only a slow path can say so.
inline bool file_write_byte(BinaryFile& file, std::uint64_t offset, std::uint8_t byte) {
    const std::uint64_t index = offset - file.window_base_;
    if (index < file.write_limit_) [[likely]] {
        file.window_[index] = static_cast<char8_t>(byte);
        if (byte == 0 && index >= file.zero_reach_) [[unlikely]] {
            file.zero_reach_ = index + 1;
        }
        return true;
    }
    return file.write_outside_window(offset, byte);
}

// True when the position is at or past the size recorded at open, so bytes that another writer
// appends later are never reached. True on a closed handle.
inline bool file_at_end(const BinaryFile& file) {
    return file.at_end_;
}

// Writes out what the window holds and closes the file. Returns the first failure of any
// operation on this handle, its open included. Nothing happens on a closed handle.
FileStatus file_close(BinaryFile& file);
