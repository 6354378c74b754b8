// The system's side of the file layer on Windows: the C runtime's descriptors, opened in
// binary, and positioned reads and writes on the handle beneath each.

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/files/system_file.h"

namespace {

// 0 for a regular file, EISDIR for a directory, not_a_regular_file for any other kind (a
// device such as NUL or CON, a pipe).
int kind_refusal(unsigned short mode) {
    if ((mode & _S_IFMT) == _S_IFREG) {
        return 0;
    }
    return (mode & _S_IFMT) == _S_IFDIR ? EISDIR : not_a_regular_file;
}

// The errno value closest to the system's reason, so that the messages read as elsewhere.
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
        default:
            return EIO;
    }
}

HANDLE handle_of(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// The offset as ReadFile and WriteFile take it.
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

int open_regular(const std::string& file_name, int flags, int& refusal) {
    struct _stat64 status {};
    if (_stat64(file_name.c_str(), &status) == 0 && kind_refusal(status.st_mode) != 0) {
        refusal = kind_refusal(status.st_mode);
        return -1;
    }
    const int descriptor =
        _open(file_name.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        refusal = errno;
        return -1;
    }
    refusal = _fstat64(descriptor, &status) != 0 ? errno : kind_refusal(status.st_mode);
    if (refusal != 0) {
        _close(descriptor);
        return -1;
    }
    return descriptor;
}

long long read_at(int descriptor, void* buffer, std::size_t count, std::uint64_t offset) {
    OVERLAPPED position = at_offset(offset);
    DWORD done = 0;
    if (ReadFile(handle_of(descriptor), buffer, chunk_of(count), &done, &position) == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            return 0;
        }
        errno = errno_of(error);
        return -1;
    }
    return done;
}

long long write_at(int descriptor, const void* buffer, std::size_t count, std::uint64_t offset) {
    OVERLAPPED position = at_offset(offset);
    DWORD done = 0;
    if (WriteFile(handle_of(descriptor), buffer, chunk_of(count), &done, &position) == 0) {
        errno = errno_of(GetLastError());
        return -1;
    }
    return done;
}

long long open_file_size(int descriptor) {
    struct _stat64 status {};
    return _fstat64(descriptor, &status) == 0 ? status.st_size : -1;
}

int close_descriptor(int descriptor) {
    return _close(descriptor);
}

// The volume's serial number and the file's index on it, asked of the file itself; a folder
// opens too, with backup semantics.
std::optional<FileIdentity> file_identity(const std::string& file_name) {
    const HANDLE file =
        CreateFileA(file_name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}
