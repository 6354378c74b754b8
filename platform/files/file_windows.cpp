// The files library's system calls on Windows: opening only regular files, in binary, positioned
// reads and writes on the handle beneath each descriptor, new files for temporaries and their
// renaming by MoveFileEx. Names arrive in UTF-8 and go to the wide-character calls, so that a
// folder outside the ANSI code page works as any other.

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/files/system_file.h"
#include "platform/files/windows_error.h"
#include "platform/files/windows_text.h"

namespace {

constexpr char not_a_regular_file[] = "not a regular file";

Failure system_failure(const char* step, int error_number) {
    return {step, {}, std::strerror(error_number)};
}

// Why a file of this kind is refused: nothing for a regular file, the system's own words for a
// directory, "not a regular file" for a device (NUL, CON) or a pipe.
const char* kind_refusal(unsigned short mode) {
    if ((mode & _S_IFMT) == _S_IFREG) {
        return nullptr;
    }
    return (mode & _S_IFMT) == _S_IFDIR ? std::strerror(EISDIR) : not_a_regular_file;
}

// The devices Windows finds under these names in every folder, also with an extension (the
// superscript digits, in UTF-8, count as digits there).
constexpr std::string_view device_names[] = {
    "CON",  "PRN",       "AUX",       "NUL",       "COM1",      "COM2",      "COM3",
    "COM4", "COM5",      "COM6",      "COM7",      "COM8",      "COM9",      "LPT1",
    "LPT2", "LPT3",      "LPT4",      "LPT5",      "LPT6",      "LPT7",      "LPT8",
    "LPT9", "COM\u00b9", "COM\u00b2", "COM\u00b3", "LPT\u00b9", "LPT\u00b2", "LPT\u00b3"};

bool is_device_name(std::string_view part) {
    const std::string_view stem = part.substr(0, part.find('.'));
    for (const std::string_view device : device_names) {
        if (stem.size() == device.size() &&
            std::equal(stem.begin(), stem.end(), device.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
            })) {
            return true;
        }
    }
    return false;
}

// Why Windows keeps no file under the name, in place of the odd errors its calls give for one
// (Wine's "Bad file descriptor" for CON, "File name too long" for a:b); nullptr for a name it
// may keep. Each part of the path is read, a drive's "C:" and "\\?\" names aside.
const char* refused_name(const std::string& file_name) {
    std::string_view rest = file_name;
    if (rest.starts_with("\\\\?\\")) {
        return nullptr;
    }
    // A drive only where a folder or nothing follows: "a:b" is meant as a name, not as b in the
    // working folder of drive A.
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0])) &&
        (rest.size() == 2 || rest[2] == '\\' || rest[2] == '/')) {
        rest.remove_prefix(2);
    }
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (part.empty() || part == "." || part == "..") {
            continue;
        }
        if (is_device_name(part)) {
            return not_a_regular_file;  // as NUL, which the system reports as a device
        }
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) {
                return "Windows allows none of < > : \" | ? * in a name";
            }
        }
        if (part.back() == ' ' || part.back() == '.') {
            return "Windows allows no name that ends in a space or a dot";
        }
    }
    return nullptr;
}

// Opens the name with the flags, always in binary and not inherited by child processes, when
// it leads to a regular file, or to nothing yet and the flags create it. Another kind of file
// is refused before it is opened, and once more after, in case it was swapped in between.
Result<int> open_regular(const std::string& file_name, int flags, const char* step) {
    if (const char* refusal = refused_name(file_name)) {
        return Failure{step, {}, refusal};
    }
    const std::wstring wide_name = wide_of_utf8(file_name);
    struct _stat64 status {};
    if (_wstat64(wide_name.c_str(), &status) == 0 && kind_refusal(status.st_mode) != nullptr) {
        return Failure{step, {}, kind_refusal(status.st_mode)};
    }
    const int descriptor =
        _wopen(wide_name.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return system_failure(step, errno);
    }
    if (_fstat64(descriptor, &status) != 0) {
        const int error_number = errno;
        _close(descriptor);
        return system_failure(step, error_number);
    }
    if (const char* refusal = kind_refusal(status.st_mode)) {
        _close(descriptor);
        return Failure{step, {}, refusal};
    }
    return descriptor;
}

int descriptor_of(SystemFile file) {
    return static_cast<int>(file);
}

HANDLE handle_of(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// The offset as ReadFile and WriteFile take it: they then leave the descriptor's position alone.
OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

DWORD chunk_of(std::size_t count) {
    return static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
}

}  // namespace

// Converts with the system's conversion, sized by a first call; empty where it fails.
std::wstring wide_of_utf8(const std::string& text) {
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    const int wide_length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    if (wide_length > 0) {
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(),
                            wide_length);
    }
    return wide;
}

std::string utf8_of_wide(const std::wstring& text) {
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    const int utf8_length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(utf8_length, 0)), '\0');
    if (utf8_length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), utf8_length, nullptr,
                            nullptr);
    }
    return utf8;
}

int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return EIO;
    }
}

Result<SystemFile> system_open(const std::string& file_name, FileUse use) {
    const bool create = use == FileUse::create;
    Result<int> descriptor = open_regular(
        file_name, create ? _O_RDWR | _O_CREAT | _O_TRUNC : _O_RDONLY, create ? "create" : "open");
    RETURN_IF_FAILED(descriptor);
    return SystemFile{*descriptor};
}

Result<std::optional<SystemFile>> system_create_new(const std::string& file_name) {
    const int descriptor =
        _wopen(wide_of_utf8(file_name).c_str(),
               _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        if (errno == EEXIST) {
            return std::optional<SystemFile>();
        }
        return system_failure("create", errno);
    }
    return std::optional<SystemFile>(descriptor);
}

Result<std::uint64_t> system_size(SystemFile file) {
    struct _stat64 status {};
    if (_fstat64(descriptor_of(file), &status) != 0) {
        return system_failure("open", errno);
    }
    return static_cast<std::uint64_t>(status.st_size);
}

Result<std::size_t> system_read_at(SystemFile file, std::uint64_t offset, void* bytes,
                                   std::size_t count) {
    const HANDLE handle = handle_of(descriptor_of(file));
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED position = at_offset(offset + done);
        DWORD read = 0;
        if (ReadFile(handle, static_cast<char*>(bytes) + done, chunk_of(count - done), &read,
                     &position) == 0) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                break;
            }
            return system_failure("read", errno_of(error));
        }
        if (read == 0) {
            break;
        }
        done += read;
    }
    return done;
}

Result<> system_write_at(SystemFile file, std::uint64_t offset, const void* bytes,
                         std::size_t count) {
    const HANDLE handle = handle_of(descriptor_of(file));
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED position = at_offset(offset + done);
        DWORD written = 0;
        if (WriteFile(handle, static_cast<const char*>(bytes) + done, chunk_of(count - done),
                      &written, &position) == 0) {
            return system_failure("write", errno_of(GetLastError()));
        }
        done += written;
    }
    return {};
}

Result<> system_close(SystemFile file) {
    if (_close(descriptor_of(file)) != 0) {
        return system_failure("close", errno);
    }
    return {};
}

Result<> system_create_if_missing(const std::string& file_name) {
    struct _stat64 status {};
    if (_wstat64(wide_of_utf8(file_name).c_str(), &status) == 0) {
        return {};
    }
    Result<int> descriptor = open_regular(file_name, _O_WRONLY | _O_CREAT, "create");
    RETURN_IF_FAILED(descriptor);
    if (_close(*descriptor) != 0) {
        return system_failure("create", errno);
    }
    return {};
}

const char* system_refused_name(const std::string& file_name) {
    return refused_name(file_name);
}

Result<> system_take_place_of(SystemFile, const std::string& file_name) {
    // Windows keeps no modes to pass on; a read-only file is one the user may not write.
    const DWORD attributes = GetFileAttributesW(wide_of_utf8(file_name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return system_failure("write", EACCES);
    }
    return {};
}

Result<> system_replace(const std::string& from, const std::string& to) {
    if (MoveFileExW(wide_of_utf8(from).c_str(), wide_of_utf8(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING) == 0) {
        return system_failure("write", errno_of(GetLastError()));
    }
    return {};
}

Result<> system_change_directory(const std::string& directory_name) {
    if (_wchdir(wide_of_utf8(directory_name).c_str()) != 0) {
        return system_failure("change into directory", errno);
    }
    return {};
}

void system_remove(const std::string& file_name) {
    _wunlink(wide_of_utf8(file_name).c_str());
}

long long system_process_id() {
    return _getpid();
}
