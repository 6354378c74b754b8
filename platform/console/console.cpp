#include "platform/console/console.h"

#include <cstdio>
#include <cstdlib>

namespace {

void print_with_line_break(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputs("\r\n", stream);
    std::fflush(stream);
}

}  // namespace

void console_print_line(std::string_view text) {
    print_with_line_break(stdout, text);
}

void console_print_error(std::string_view text) {
    print_with_line_break(stderr, text);
}

void console_end_program(int status) {
    std::exit(status);
}
