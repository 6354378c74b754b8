#pragma once

#include <string>
#include <string_view>

#include "platform/result/result.h"

// The text console of a console program: lines out, one key in, and the end of the program.
// console.cpp writes the lines on every system; the key wait is console_posix.cpp's or
// console_windows.cpp's, one for each system. It uses the result library's Result and the system's
// terminal or console, nothing else.

// Writes the text and CR LF to standard output, flushed at once, so that the line is on the
// console before whatever it announces starts. Fails when standard output cannot be written
// (a full disk, a closed descriptor): "cannot write standard output: No space left on device".
Result<> console_print_line(std::string_view text);

// Writes the text as it is to standard output, flushed at once; fails as console_print_line.
Result<> console_print_text(std::string_view text);

// Writes the text and CR LF to standard error, for the one line that reports a failure.
void console_print_error(std::string_view text);

// `text` with each LF as the system's line end: CR LF on Windows, as its console and editors
// want, LF elsewhere. For texts written with LF alone, such as --help.
std::string with_system_line_ends(std::string_view text);

// From here on, every LF written to standard error ends its line the system's way (on Windows,
// the C runtime's text mode). For programs whose error lines end with LF alone.
void end_error_lines_the_system_way();

// Returns once a key is pressed, with no time limit, and consumes the whole key, escape
// sequences included. A terminal is put in raw mode for the wait and always restored, also when
// a signal ends the program. When standard input is not a terminal, one byte or the end of the
// input ends the wait, so a pipe or CI never hangs.
void console_wait_for_key();

// Points argc and argv at the program's arguments in UTF-8, as file names are: on Windows read
// again from the wide command line, since the C runtime's argv is in the ANSI code page and
// loses what it lacks; elsewhere they stay as they are. For the start of main.
void use_utf8_arguments(int& argc, char**& argv);

// Ends the program with the exit status; files still open are closed.
[[noreturn]] void console_end_program(int status);
