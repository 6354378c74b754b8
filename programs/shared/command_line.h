#pragma once

#include <getopt.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/failure.h"

// The command line of scrolldemo and scrolldemo-frames, read the GNU way by getopt_long
// (`--opt=value`, `--opt value`, unique abbreviations, operands anywhere). Both take
// -C/--directory, --help and --version, handled here; each front end adds its own options.

// A front end as its messages name it.
struct ProgramInfo {
    const char* name;  // "scrolldemo", the first word of every message
    std::string help;  // the whole --help text, printed as it is
};

// What getopt_long found, once the shared options are dealt with.
struct CommandLine {
    // Set when the program is to end at once: 0 after --help or --version (printed; 1 when
    // standard output could not be written), 2 after a refused command line or a -C DIR that
    // cannot be entered (reported on stderr).
    std::optional<int> exit_status;
    // The front end's own options in the order given: the `val` of its `option` entry and the
    // value, empty for an option without one.
    std::vector<std::pair<int, std::string>> options;
    std::vector<std::string> operands;
    bool directory_given = false;  // a -C DIR was entered
};

// Reads argv with the shared options and `own_options` (whose `val`s must not be 'C' or
// below 256 otherwise), then enters every -C DIR in turn, as make and tar do.
CommandLine read_command_line(int argc, char** argv, const ProgramInfo& program,
                              const std::vector<option>& own_options);

// Prints "NAME: MESSAGE" and the line pointing to --help on stderr; returns 2, the status of a
// refused command line.
int refuse_command_line(const ProgramInfo& program, const std::string& message);

// Prints "NAME: MESSAGE" on stderr; returns 2. For a value of the right option that is wrong.
int refuse_value(const ProgramInfo& program, const std::string& message);

// The line scrolldemo (or `program_name`) prints when `file_name` in `folder` is missing or
// refused: why, what the program does without it, and, when `installed_dir` is not empty, the
// -C that finds the installed copy, quoted_for_shell so that it can be typed as shown.
std::string refused_asset_line(const std::string& file_name, const std::string& folder,
                               const Failure& failure, const std::string& consequence,
                               const std::string& installed_dir, const std::string& program_name);

// `word` as one word of a command typed in a shell: as it is where it holds only letters,
// digits and punctuation no shell treats specially; else in single quotes, each ' in it as
// '\'', or in the Windows build in double quotes, which a path there cannot hold.
std::string quoted_for_shell(const std::string& word);

// The installed asset folder when it exists and is not `folder` itself, else empty.
std::string installed_asset_hint(const std::string& folder);
