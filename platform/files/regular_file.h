#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/result/result.h"

// The opener for the readers of whole files (the picture, the music): only a regular file is
// opened, as the codec's files are, since a FIFO or a device named in its place could keep the
// program waiting, or feed it, for ever.

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The named regular file open for reading in binary, or why not: "cannot open: No such file or
// directory", "cannot open: Is a directory", "cannot open: not a regular file". The failure
// names no subject, since the caller names the file in its own line.
Result<InputFile> open_regular_file(const std::string& file_name);
