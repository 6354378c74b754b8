#include "platform/files/file.h"
#include "platform/files/utf8_path.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

Failure about(Failure failure, const std::string& file_name) {
    failure.subject = file_name;
    return failure;
}

// The absolute path that the name leads to, its links followed also where their target does
// not exist yet.
std::filesystem::path where_name_leads(const std::string& file_name) {
    namespace fs = std::filesystem;
    constexpr int most_links = 40;  // as many as the system follows before it gives up
    fs::path path = path_of_name(file_name);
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

// Every byte of the file, read to its end: for a file whose size the system reports as 0 while
// it has bytes (its own files under /proc), which would otherwise read as empty. Such a file is
// read once and whole, since its bytes may differ from one read to the next. An empty file
// costs one read.
Result<std::vector<char>> all_bytes_of(SystemFile file) {
    constexpr std::size_t chunk = 16 * 1024;
    std::vector<char> bytes;
    for (;;) {
        const std::size_t length = bytes.size();
        bytes.resize(length + chunk);
        Result<std::size_t> count = system_read_at(file, length, bytes.data() + length, chunk);
        RETURN_IF_FAILED(count);
        bytes.resize(length + *count);
        if (*count < chunk) {
            return bytes;
        }
    }
}

}  // namespace

bool file_same_as(const std::string& first_name, const std::string& second_name) {
    std::error_code error;
    const bool same =
        std::filesystem::equivalent(path_of_name(first_name), path_of_name(second_name), error);
    if (!error) {
        return same;
    }
    // Creating a missing file through a dangling link creates the file it points to, so a name
    // that leads where the other does is the same file before either exists.
    return where_name_leads(first_name) == where_name_leads(second_name);
}

std::string file_name_leads_to(const std::string& file_name) {
    std::error_code error;
    if (!std::filesystem::is_symlink(
            std::filesystem::symlink_status(path_of_name(file_name), error))) {
        return file_name;
    }
    return name_of_path(where_name_leads(file_name));
}

Result<> file_change_directory(const std::string& directory_name) {
    return system_change_directory(directory_name);
}

Result<> file_create_if_missing(const std::string& file_name) {
    Result<> created = system_create_if_missing(file_name);
    if (!created) {
        return about(created.failure(), file_name);
    }
    return {};
}

// ---- FileReader

Result<FileReader> FileReader::open(const std::string& file_name) {
    Result<SystemFile> file = system_open(file_name, FileUse::read);
    if (!file) {
        return about(file.failure(), file_name);
    }
    Result<std::uint64_t> size = system_size(*file);
    std::vector<char> bytes_read;
    if (size && *size == 0) {
        Result<std::vector<char>> bytes = all_bytes_of(*file);
        size = bytes ? Result<std::uint64_t>(bytes->size()) : bytes.failure();
        bytes_read = bytes ? std::move(*bytes) : std::vector<char>();
    }
    if (!size) {
        (void)system_close(*file);
        return about(size.failure(), file_name);
    }
    FileReader reader(file_name, *file, *size);
    reader.bytes_read_ = std::move(bytes_read);
    return reader;
}

FileReader::FileReader(std::string file_name, SystemFile file, std::uint64_t size)
    : file_name_(std::move(file_name)), file_(file), size_(size) {}

FileReader::FileReader(FileReader&& other) noexcept
    : file_name_(std::move(other.file_name_)),
      file_(std::exchange(other.file_, no_system_file)),
      size_(other.size_),
      bytes_read_(std::move(other.bytes_read_)) {}

FileReader::~FileReader() {
    close();
}

Result<std::size_t> FileReader::read_at(std::uint64_t offset, void* bytes, std::size_t count) {
    if (!bytes_read_.empty()) {
        if (offset >= bytes_read_.size()) {
            return std::size_t{0};
        }
        const std::size_t held = std::min<std::uint64_t>(count, bytes_read_.size() - offset);
        std::copy_n(bytes_read_.data() + offset, held, static_cast<char*>(bytes));
        return held;
    }
    Result<std::size_t> read = system_read_at(file_, offset, bytes, count);
    if (!read) {
        return about(read.failure(), file_name_);
    }
    return read;
}

Result<std::uint64_t> FileReader::current_size() const {
    if (!bytes_read_.empty()) {
        return size_;  // read whole at the open; the system tells no size of it
    }
    Result<std::uint64_t> size = system_size(file_);
    if (!size) {
        return about(size.failure(), file_name_);
    }
    return size;
}

void FileReader::close() {
    if (file_ != no_system_file) {
        (void)system_close(std::exchange(file_, no_system_file));
    }
}

// ---- FileSource

Result<FileSource> FileSource::open(const std::string& file_name) {
    Result<FileReader> file = FileReader::open(file_name);
    RETURN_IF_FAILED(file);
    return FileSource(std::move(*file));
}

FileSource::FileSource(FileReader file)
    : file_(std::move(file)), size_(file_.size()), at_end_(size_ == 0) {}

FileSource::FileSource(FileSource&& other) noexcept
    : file_(std::move(other.file_)),
      status_(std::move(other.status_)),
      size_(other.size_),
      at_end_(other.at_end_),
      window_base_(other.window_base_),
      window_length_(other.window_length_),
      read_limit_(other.read_limit_) {
    std::copy_n(other.window_, window_length_, window_);
}

FileSource::~FileSource() = default;

std::uint8_t FileSource::read_outside_window(std::uint64_t offset) {
    if (offset >= size_ || !status_ || !file_.is_open()) {
        at_end_ = true;
        read_limit_ = 0;
        return 0;
    }
    if (offset - window_base_ >= window_length_ && !fill_window(offset)) {
        return 0;
    }
    at_end_ = offset + 1 >= size_;
    // Before the last byte the fast path's offsets leave the answer false, as it is now.
    read_limit_ = at_end_ ? 0 : std::min(window_length_, size_ - 1 - window_base_);
    return static_cast<std::uint8_t>(window_[offset - window_base_]);
}

bool FileSource::fill_window(std::uint64_t offset) {
    window_base_ = offset;
    window_length_ = 0;
    const std::uint64_t wanted = std::min(window_capacity, size_ - offset);
    Result<std::size_t> count = file_.read_at(offset, window_, wanted);
    if (!count) {
        fail(count.failure());
        return false;
    }
    if (*count < wanted) {
        fail({"read", file_.name(), "the file shrank while it was read"});
        return false;
    }
    window_length_ = *count;
    return true;
}

void FileSource::fail(Failure failure) {
    if (status_) {
        status_ = std::move(failure);
    }
    at_end_ = true;
    read_limit_ = 0;
}

Result<> FileSource::close() {
    // Read to its end, a file that has grown since it was opened was read only in part.
    if (status_ && at_end_ && file_.is_open()) {
        const Result<std::uint64_t> size_now = file_.current_size();
        if (size_now && *size_now > size_) {
            status_ = Failure{"read", file_.name(), "the file grew while it was read"};
        }
    }
    file_.close();
    at_end_ = true;
    read_limit_ = 0;
    return status_;
}

// ---- FileDestination

Result<FileDestination> FileDestination::create(const std::string& file_name) {
    Result<SystemFile> file = system_open(file_name, FileUse::create);
    if (!file) {
        return about(file.failure(), file_name);
    }
    return FileDestination(file_name, *file);
}

FileDestination::FileDestination(std::string file_name, SystemFile file)
    : file_name_(std::move(file_name)), file_(file) {
    std::fill_n(window_, window_capacity, char8_t{0});
}

FileDestination::FileDestination(FileDestination&& other) noexcept
    : file_name_(std::move(other.file_name_)),
      file_(std::exchange(other.file_, no_system_file)),
      status_(std::move(other.status_)),
      file_length_(other.file_length_),
      window_base_(other.window_base_),
      loaded_length_(other.loaded_length_),
      zero_reach_(other.zero_reach_),
      write_limit_(other.write_limit_) {
    std::copy_n(other.window_, window_capacity, window_);
}

FileDestination::~FileDestination() {
    (void)close();
}

bool FileDestination::write_outside_window(std::uint64_t offset, std::uint8_t byte) {
    if (write_limit_ == 0 || !move_window(offset)) {
        return false;
    }
    return write_at(offset, byte);
}

// How far the window reaches: past what was loaded and the furthest zero written, the last
// byte that is not zero.
std::uint64_t FileDestination::window_length() const {
    const std::uint64_t reach = std::max(loaded_length_, zero_reach_);
    std::uint64_t end = window_capacity;
    while (end > reach && window_[end - 1] == 0) {
        --end;
    }
    return std::max(reach, end);
}

bool FileDestination::flush_window() {
    const std::uint64_t length = window_length();
    Result<> written = system_write_at(file_, window_base_, window_, length);
    if (!written) {
        fail(about(written.failure(), file_name_));
        return false;
    }
    file_length_ = std::max(file_length_, window_base_ + length);
    return true;
}

// Writes out the old window, then reads back the file's bytes from the offset on, so that
// writing the window out later leaves the bytes it did not change as they were. Past the file's
// written length there is nothing to read, so a file written front to back is never read.
bool FileDestination::move_window(std::uint64_t offset) {
    if (!flush_window()) {
        return false;
    }
    window_base_ = offset;
    zero_reach_ = 0;
    loaded_length_ = 0;
    if (offset < file_length_) {
        const std::uint64_t wanted = std::min(window_capacity, file_length_ - offset);
        Result<std::size_t> count = system_read_at(file_, offset, window_, wanted);
        if (!count) {
            fail(about(count.failure(), file_name_));
            return false;
        }
        loaded_length_ = *count;
    }
    std::fill(window_ + loaded_length_, window_ + window_capacity, char8_t{0});
    return true;
}

void FileDestination::fail(Failure failure) {
    if (status_) {
        status_ = std::move(failure);
    }
    write_limit_ = 0;
}

Result<> FileDestination::close() {
    if (file_ == no_system_file) {
        return status_;
    }
    if (status_) {
        flush_window();
    }
    Result<> closed = system_close(std::exchange(file_, no_system_file));
    if (!closed) {
        fail(about(closed.failure(), file_name_));
    }
    write_limit_ = 0;
    return status_;
}
