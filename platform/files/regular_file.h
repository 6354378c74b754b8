#pragma once

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files/failure.h"
#include "platform/files/system_file.h"

// Every file that the programs read or write is opened through here: only a regular file is
// opened, since a FIFO or a device named in its place could keep the program waiting, or feed
// it, for ever, and holds no bytes to read back.

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using ReadingFile = std::unique_ptr<std::FILE, FileCloser>;

// The named regular file open for reading in binary, or null with `failure` saying why not
// ("cannot open: No such file or directory", "cannot open: not a regular file"); it names no
// subject, since the caller names the file in its own line.
inline ReadingFile open_regular_file(const std::string& file_name, Failure& failure) {
    int refusal = 0;
    const int descriptor = open_regular(file_name, O_RDONLY, refusal);
    if (descriptor < 0) {
        // A directory is refused as every other kind that is not a regular file.
        const bool other_kind = refusal == not_a_regular_file || refusal == EISDIR;
        failure = {"open", {}, other_kind ? "not a regular file" : std::strerror(refusal)};
        return nullptr;
    }
    ReadingFile file(::fdopen(descriptor, "rb"));
    if (!file) {
        failure = {"open", {}, std::strerror(errno)};
        close_descriptor(descriptor);
    }
    return file;
}
