#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const char* step_verb(FileStep step) {
    switch (step) {
        case FileStep::create:
            return "create";
        case FileStep::open:
            return "open";
        case FileStep::read:
            return "read";
        case FileStep::write:
            return "write";
        case FileStep::close:
            return "close";
    }
    return "use";
}

int open_retrying(const std::string& file_name, int flags) {
    int descriptor = -1;
    do {
        descriptor = ::open(file_name.c_str(), flags | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Why a file of this kind is not used: only regular files are, since a FIFO would block the
// open and a device holds no bytes to read back. 0 for a regular file.
int kind_refusal(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return 0;
    }
    return S_ISDIR(status.st_mode) ? EISDIR : FileStatus::not_a_regular_file;
}

// The refusal for what the name leads to now; 0 also when nothing is there yet.
int kind_refusal(const std::string& file_name) {
    struct stat status {};
    return ::stat(file_name.c_str(), &status) == 0 ? kind_refusal(status) : 0;
}

}  // namespace

std::string file_failure_text(const FileStatus& status, const std::string& file_name) {
    const std::string reason = status.error_number == FileStatus::not_a_regular_file
                                   ? "not a regular file"
                                   : std::strerror(status.error_number);
    return std::string("cannot ") + step_verb(status.step) + " " + file_name + ": " + reason;
}

FileStatus file_create_empty(const std::string& file_name) {
    if (const int refusal = kind_refusal(file_name); refusal != 0) {
        return {FileStep::create, refusal};
    }
    const int descriptor = open_retrying(file_name, O_WRONLY | O_CREAT | O_TRUNC);
    if (descriptor < 0) {
        return {FileStep::create, errno};
    }
    if (::close(descriptor) != 0) {
        return {FileStep::create, errno};
    }
    return {};
}

bool file_same_as(const std::string& first_name, const std::string& second_name) {
    struct stat first {};
    struct stat second {};
    return ::stat(first_name.c_str(), &first) == 0 && ::stat(second_name.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

BinaryFile::BinaryFile(const std::string& file_name) {
    if (const int refusal = kind_refusal(file_name); refusal != 0) {
        fail(FileStep::open, refusal);
        return;
    }
    descriptor_ = open_retrying(file_name, O_RDWR | O_CREAT);
    if (descriptor_ < 0) {
        const int refusal = errno;
        descriptor_ = open_retrying(file_name, O_RDONLY);
        if (descriptor_ < 0) {
            fail(FileStep::open, refusal);
            return;
        }
        write_refusal_ = refusal;
    }
    struct stat file_status {};
    if (::fstat(descriptor_, &file_status) != 0) {
        fail(FileStep::open, errno);
        return;
    }
    if (const int refusal = kind_refusal(file_status); refusal != 0) {
        fail(FileStep::open, refusal);  // it changed since the check above
        return;
    }
    size_at_open_ = static_cast<std::uint64_t>(file_status.st_size);
    window_ = std::make_unique_for_overwrite<char8_t[]>(window_capacity);
    move_window(0);
}

BinaryFile::~BinaryFile() {
    file_close(*this);
}

std::uint8_t BinaryFile::read_outside_window(std::uint64_t offset, std::uint8_t old_byte) {
    if (descriptor_ < 0) {
        return old_byte;
    }
    settle_window_length();
    if (offset - window_base_ >= window_length_ && !move_window(offset)) {
        return old_byte;
    }
    const std::uint64_t index = offset - window_base_;
    const bool past_end = index >= window_length_;
    position_ = past_end ? offset : offset + 1;
    set_limits();
    return past_end ? 0 : static_cast<std::uint8_t>(window_[index]);
}

void BinaryFile::write_outside_window(std::uint64_t offset, std::uint8_t byte) {
    if (descriptor_ < 0) {
        return;
    }
    if (write_refusal_ != 0) {
        record(FileStep::write, write_refusal_);  // reading goes on
        return;
    }
    if (offset - window_base_ >= window_capacity && !move_window(offset)) {
        return;
    }
    const std::uint64_t index = offset - window_base_;
    window_[index] = static_cast<char8_t>(byte);
    window_length_ = std::max(window_length_, index + 1);
    window_dirty_ = true;
    position_ = offset + 1;
    set_limits();
}

// The fast paths may serve an offset when the end-of-file test gives the same answer for the
// position behind it as for the stored position: before the last byte of the file while the
// position is before the end, and from the last byte on while it is at or past the end. Only
// the second can start inside the window, and then it covers all of it or none of it.
void BinaryFile::set_limits() {
    std::uint64_t limit = 0;
    if (position_ < size_at_open_) {
        const std::uint64_t last_byte = size_at_open_ - 1;
        limit = window_base_ < last_byte ? std::min(window_capacity, last_byte - window_base_) : 0;
    } else if (size_at_open_ == 0 || window_base_ >= size_at_open_ - 1) {
        limit = window_capacity;
    }
    read_limit_ = std::min(limit, window_length_);
    write_limit_ = window_dirty_ ? limit : 0;
}

// Makes window_length_ count the bytes that fast writes added past it.
void BinaryFile::settle_window_length() {
    if (!window_dirty_) {
        return;
    }
    const std::uint64_t reach = std::max(window_length_, zero_reach_);
    std::uint64_t end = window_capacity;
    while (end > reach && window_[end - 1] == 0) {
        --end;
    }
    window_length_ = std::max(reach, end);
}

// Writes out the old window, then loads the file's bytes from the offset on, so that writing
// the window back later leaves the bytes it did not change as they were.
bool BinaryFile::move_window(std::uint64_t offset) {
    if (!flush_window()) {
        return false;
    }
    window_base_ = offset;
    window_length_ = 0;
    zero_reach_ = 0;
    while (window_length_ < window_capacity) {
        const ssize_t count =
            ::pread(descriptor_, window_.get() + window_length_, window_capacity - window_length_,
                    static_cast<off_t>(offset + window_length_));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail(FileStep::read, errno);
            return false;
        }
        if (count == 0) {
            break;
        }
        window_length_ += static_cast<std::uint64_t>(count);
    }
    std::fill(window_.get() + window_length_, window_.get() + window_capacity, char8_t{0});
    set_limits();
    return true;
}

bool BinaryFile::flush_window() {
    settle_window_length();
    std::uint64_t written = 0;
    while (window_dirty_ && written < window_length_) {
        const ssize_t count =
            ::pwrite(descriptor_, window_.get() + written, window_length_ - written,
                     static_cast<off_t>(window_base_ + written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail(FileStep::write, errno);
            return false;
        }
        written += static_cast<std::uint64_t>(count);
    }
    window_dirty_ = false;
    write_limit_ = 0;
    return true;
}

void BinaryFile::record(FileStep step, int error_number) {
    if (status_.ok()) {
        status_ = {step, error_number};
    }
}

void BinaryFile::fail(FileStep step, int error_number) {
    record(step, error_number);
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    release();
}

void BinaryFile::release() {
    descriptor_ = -1;
    window_dirty_ = false;
    window_length_ = 0;
    read_limit_ = 0;
    write_limit_ = 0;
    size_at_open_ = 0;
}

FileStatus file_close(BinaryFile& file) {
    if (file.descriptor_ < 0 || !file.flush_window()) {
        return file.status_;
    }
    const int descriptor = file.descriptor_;
    file.release();
    if (::close(descriptor) != 0) {
        file.fail(FileStep::close, errno);
    }
    return file.status_;
}
