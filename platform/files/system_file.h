#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/result/result.h"

// The system's side of the files library, called by the library's own files only (file.h holds a
// SystemFile in its types): file_posix.cpp provides it on POSIX systems, file_windows.cpp on
// Windows. Each failure names the step and the system's reason, but no subject: the caller
// knows the name.

// A file open at the system: a descriptor, or the value of a handle.
using SystemFile = std::intptr_t;
inline constexpr SystemFile no_system_file = -1;

enum class FileUse {
    read,    // opened for reading; a name that leads to nothing is refused
    create,  // created empty, or an existing file cut to length 0, for writing and reading back
};

// Opens the name only when it leads to a regular file, or, when creating, to nothing yet: a
// FIFO or a device could keep the program waiting, or feed it, for ever, and holds no bytes to
// read back. The failure's step is "open" or "create".
Result<SystemFile> system_open(const std::string& file_name, FileUse use);

// Creates the named file for writing only when nothing has the name yet, so that it is a new
// regular file of this run; nothing (and no failure) when the name is taken. The step is
// "create".
Result<std::optional<SystemFile>> system_create_new(const std::string& file_name);

// The file's length in bytes.
Result<std::uint64_t> system_size(SystemFile file);

// Reads `count` bytes at the offset, or fewer where the file ends; returns how many.
Result<std::size_t> system_read_at(SystemFile file, std::uint64_t offset, void* bytes,
                                   std::size_t count);

// Writes all `count` bytes at the offset, extending the file (a gap reads as zeros).
Result<> system_write_at(SystemFile file, std::uint64_t offset, const void* bytes,
                         std::size_t count);

Result<> system_close(SystemFile file);

// Creates the named file empty when the name leads to nothing yet, also through a link that
// dangles; leaves anything that exists as it is.
Result<> system_create_if_missing(const std::string& file_name);

// Why the system keeps no file under the name at all, or nullptr: Windows' device names (CON,
// NUL) in any folder, the characters it allows in no name and names that end in a space or a
// dot; a POSIX system keeps a file under any name.
const char* system_refused_name(const std::string& file_name);

// Readies the new file `temporary` to take the place of the named file, where one exists: its
// permissions pass to the new file (and its owner and group, where the system lets them), and
// it is refused where the user may not write it, since renaming over it would replace a file
// that is not theirs to change. The step is "write".
Result<> system_take_place_of(SystemFile temporary, const std::string& file_name);

// Gives the file at `from` the name `to`, in place of any file that has it. The step is
// "write", since the caller was writing `to`.
Result<> system_replace(const std::string& from, const std::string& to);

// Makes the named directory the working directory.
Result<> system_change_directory(const std::string& directory_name);

// Removes the name; nothing is said when it cannot be removed.
void system_remove(const std::string& file_name);

// This process's number, which sets its temporaries' names apart from another run's.
long long system_process_id();
