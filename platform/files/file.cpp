#include "platform/files/file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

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

// The absolute path that the name leads to, its links followed also where their target does
// not exist yet.
std::filesystem::path where_name_leads(const std::string& file_name) {
    namespace fs = std::filesystem;
    constexpr int most_links = 40;  // as many as the system follows before it gives up
    fs::path path = file_name;
    std::error_code error;
    for (int link = 0; link < most_links && fs::is_symlink(fs::symlink_status(path, error));
         ++link) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path, error).lexically_normal() : resolved;
}

}  // namespace

Failure file_failure(const FileStatus& status, const std::string& file_name) {
    const std::string reason = status.error_number == FileStatus::not_a_regular_file
                                   ? "not a regular file"
                                   : std::strerror(status.error_number);
    return {step_verb(status.step), file_name, reason};
}

FileStatus file_create_empty(const std::string& file_name) {
    int refusal = 0;
    const int descriptor = open_regular(file_name, O_WRONLY | O_CREAT | O_TRUNC, refusal);
    if (descriptor < 0) {
        return {FileStep::create, refusal};
    }
    if (close_descriptor(descriptor) != 0) {
        return {FileStep::create, errno};
    }
    return {};
}

bool file_same_as(const std::string& first_name, const std::string& second_name) {
    const std::optional<FileIdentity> first = file_identity(first_name);
    const std::optional<FileIdentity> second = file_identity(second_name);
    if (first && second) {
        return *first == *second;
    }
    // Creating a missing file through a dangling link creates the file it points to, so a name
    // that leads where the other does is the same file before either exists.
    return where_name_leads(first_name) == where_name_leads(second_name);
}

BinaryFile::BinaryFile(const std::string& file_name) {
    int refusal = 0;
    descriptor_ = open_regular(file_name, O_RDWR | O_CREAT, refusal);
    if (descriptor_ < 0) {
        int read_only_refusal = 0;
        descriptor_ = open_regular(file_name, O_RDONLY, read_only_refusal);
        if (descriptor_ < 0) {
            fail(FileStep::open, refusal);
            return;
        }
        write_refusal_ = refusal;
    }
    const long long size = open_file_size(descriptor_);
    if (size < 0) {
        fail(FileStep::open, errno);
        return;
    }
    size_at_open_ = static_cast<std::uint64_t>(size);
    file_size_ = size_at_open_;
    at_end_ = size_at_open_ == 0;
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
    const std::uint64_t position = past_end ? offset : offset + 1;
    at_end_ = position >= size_at_open_;
    set_limits();
    return past_end ? 0 : static_cast<std::uint8_t>(window_[index]);
}

bool BinaryFile::write_outside_window(std::uint64_t offset, std::uint8_t byte) {
    if (descriptor_ < 0) {
        return false;
    }
    if (write_refusal_ != 0) {
        record(FileStep::write, write_refusal_);  // reading goes on
        return false;
    }
    if (offset - window_base_ >= window_capacity && !move_window(offset)) {
        return false;
    }
    const std::uint64_t index = offset - window_base_;
    window_[index] = static_cast<char8_t>(byte);
    window_length_ = std::max(window_length_, index + 1);
    window_dirty_ = true;
    at_end_ = offset + 1 >= size_at_open_;
    set_limits();
    return true;
}

// The fast paths may serve an offset when the end-of-file test gives the same answer for the
// position behind it as for the stored position: before the last byte of the file while the
// position is before the end, and from the last byte on while it is at or past the end. Only
// the second can start inside the window, and then it covers all of it or none of it.
void BinaryFile::set_limits() {
    std::uint64_t limit = 0;
    if (!at_end_) {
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
// the window back later leaves the bytes it did not change as they were. Past the file's end
// there is nothing to load, so a file that is being written is never read.
bool BinaryFile::move_window(std::uint64_t offset) {
    if (!flush_window()) {
        return false;
    }
    window_base_ = offset;
    window_length_ = 0;
    zero_reach_ = 0;
    const std::uint64_t wanted =
        offset < file_size_ ? std::min(window_capacity, file_size_ - offset) : 0;
    while (window_length_ < wanted) {
        const long long count = read_at(descriptor_, window_ + window_length_,
                                        wanted - window_length_, offset + window_length_);
        if (count < 0) {
            fail(FileStep::read, errno);
            return false;
        }
        if (count == 0) {
            break;
        }
        window_length_ += static_cast<std::uint64_t>(count);
    }
    std::fill(window_ + window_length_, window_ + window_capacity, char8_t{0});
    set_limits();
    return true;
}

bool BinaryFile::flush_window() {
    settle_window_length();
    std::uint64_t written = 0;
    while (window_dirty_ && written < window_length_) {
        const long long count = write_at(descriptor_, window_ + written, window_length_ - written,
                                         window_base_ + written);
        if (count < 0) {
            fail(FileStep::write, errno);
            return false;
        }
        written += static_cast<std::uint64_t>(count);
    }
    if (window_dirty_) {
        file_size_ = std::max(file_size_, window_base_ + window_length_);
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
        close_descriptor(descriptor_);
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
    at_end_ = true;
}

FileStatus file_close(BinaryFile& file) {
    if (file.descriptor_ < 0 || !file.flush_window()) {
        return file.status_;
    }
    const int descriptor = file.descriptor_;
    file.release();
    if (close_descriptor(descriptor) != 0) {
        file.fail(FileStep::close, errno);
    }
    return file.status_;
}
