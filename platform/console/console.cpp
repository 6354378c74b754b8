// The console's lines, the same on every system: the text and CR LF, flushed; standard output
// through the system's write_standard_output, standard error through stdio.

#include "platform/console/console.h"
#include "platform/console/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// An empty view may hold no pointer at all, which fwrite must not be given.
bool put(std::FILE* stream, std::string_view text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// The text, then the line break, flushed; false when any of it could not be written.
bool print(std::FILE* stream, std::string_view text, std::string_view line_break) {
    const bool written = put(stream, text) && put(stream, line_break);
    return std::fflush(stream) == 0 && written;
}

Result<> print_to_standard_output(std::string_view text) {
    if (!write_standard_output(text)) {
        return Failure{"write", "standard output", std::strerror(errno)};
    }
    return {};
}

}  // namespace

Result<> console_print_line(std::string_view text) {
    return print_to_standard_output(std::string(text) + "\r\n");
}

Result<> console_print_text(std::string_view text) {
    return print_to_standard_output(text);
}

void console_print_error(std::string_view text) {
    print(stderr, text, "\r\n");
}

void console_end_program(int status) {
    std::exit(status);
}
