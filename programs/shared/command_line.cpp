/*
 * Reads a program's command line with getopt_long and words the messages for what fails. The
 * shared options and the caller's are joined into one table; the loop acts on --help and --version
 * at once, stores the caller's options, and saves directories until the whole line is accepted, so
 * a refused option leaves the working directory as it was. getopt's globals carry the state from
 * the loop to the refusal text, which must be built before getopt_long runs again.
 */
#include "programs/shared/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/console/console.h"
#include "platform/files/file.h"
#include "platform/files/utf8_path.h"
#include "programs/shared/build_info.h"

namespace {

// -C and --directory share one value, so the loop handles both in one branch. The other two lie
// below the printable characters and below 256, where own options start, so no short letter or own
// option matches them.
constexpr int directory_option = 'C';
constexpr int help_option = 1;
constexpr int version_option = 2;

// The option as the user wrote it, without any "=value".
std::string option_name(const char* argument) {
    const std::string_view text = argument;
    return std::string(text.substr(0, text.find('=')));
}

bool takes_no_value(const std::vector<option>& options, int value) {
    for (const option& entry : options) {
        if (entry.name != nullptr && entry.val == value && entry.has_arg == no_argument) {
            return true;
        }
    }
    return false;
}

// The long options that the abbreviation `--name` could stand for, when it names none exactly.
std::vector<std::string> options_abbreviated(const std::vector<option>& options,
                                             const std::string& name) {
    // Needs the two dashes to be there: substr throws on a shorter name. refusal_of calls this
    // only for an argument that starts with them.
    const std::string_view abbreviation = std::string_view(name).substr(2);
    std::vector<std::string> candidates;
    for (const option& entry : options) {
        if (entry.name == nullptr) {
            continue;
        }
        if (entry.name == abbreviation) {
            return {};
        }
        if (std::string_view(entry.name).starts_with(abbreviation)) {
            candidates.push_back(std::string("--") + entry.name);
        }
    }
    return candidates;
}

// Why getopt_long stopped at argv[optind - 1]; `id` is what it returned (':' or '?').
std::string refusal_of(int id, char** argv, const std::vector<option>& options) {
    const char* argument = argv[optind - 1];
    const bool long_form = std::string_view(argument).starts_with("--");
    if (id == ':') {
        const std::string name =
            long_form ? option_name(argument) : std::string("-") + static_cast<char>(optopt);
        return "option '" + name + "' needs a value";
    }
    // For --help=x optopt holds that entry's value, 1, which the table shows to take none. The
    // table must be asked: after a long option, a bad cluster -xy leaves that long option at
    // optind - 1 with optopt 'x'; no entry has that value, so the short option is blamed.
    if (long_form && optopt != 0 && takes_no_value(options, optopt)) {
        return "option '" + option_name(argument) + "' takes no value";
    }
    // Any other option getopt_long names is an unknown short one; inside a cluster (-xy) it has
    // not yet stepped past the cluster, so argv[optind - 1] is the argument before it.
    if (optopt != 0) {
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    }
    const std::vector<std::string> candidates =
        long_form ? options_abbreviated(options, option_name(argument))
                  : std::vector<std::string>();
    if (candidates.size() > 1) {
        std::string refusal = "option '" + option_name(argument) + "' is ambiguous: it could be";
        for (std::size_t index = 0; index < candidates.size(); ++index) {
            refusal += (index == 0                       ? " "
                        : index + 1 == candidates.size() ? " or "
                                                         : ", ") +
                       candidates[index];
        }
        return refusal;
    }
    return "unknown option '" + option_name(argument) + "'";
}

// Prints the text of --help or --version; returns the status to end with: 0, or 1 with one
// line on stderr when standard output cannot be written (a full disk, a closed descriptor), as
// GNU programs do.
int print_and_end(const ProgramInfo& program, const std::string& text) {
    // stdout may be buffered, so fputs can succeed on a full disk; the flush makes the write
    // happen here, while its failure can still change the exit status.
    if (std::fputs(with_system_line_ends(text).c_str(), stdout) == EOF ||
        std::fflush(stdout) != 0) {
        const Failure failure{"write", "standard output", std::strerror(errno)};
        std::fprintf(stderr, "%s: %s\n", program.name, failure_text(failure).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv, const ProgramInfo& program,
                              const std::vector<option>& own_options) {
    std::vector<option> options = {
        {"directory", required_argument, nullptr, directory_option},
        {"help", no_argument, nullptr, help_option},
        {"version", no_argument, nullptr, version_option},
    };
    options.insert(options.end(), own_options.begin(), own_options.end());
    options.push_back({nullptr, 0, nullptr, 0});

    // Every message of the two programs goes out with the system's line ends.
    end_error_lines_the_system_way();
    CommandLine command_line;
    std::vector<std::string> directories;
    // The messages are this program's own; 0 also restarts getopt for a second command line.
    opterr = 0;
    optind = 0;
    int id = 0;
    // The leading colon makes a missing value come back as ':' rather than '?', which refusal_of
    // relies on; C: gives -C a value.
    while ((id = getopt_long(argc, argv, ":C:", options.data(), nullptr)) != -1) {
        if (id == ':' || id == '?') {
            command_line.exit_status = refuse_command_line(program, refusal_of(id, argv, options));
            return command_line;
        }
        // Options take effect in order: --help --bogus prints the help and ends with 0, while
        // --bogus --help is refused with 2.
        if (id == help_option) {
            command_line.exit_status = print_and_end(program, program.help);
            return command_line;
        }
        if (id == version_option) {
            command_line.exit_status = print_and_end(
                program, std::string(program.name) + " (Kurvolino) " + kurvolino_version + "\n");
            return command_line;
        }
        if (id == directory_option) {
            directories.emplace_back(optarg);
        } else {
            command_line.options.emplace_back(id, optarg != nullptr ? optarg : "");
        }
    }
    // By now GNU getopt_long has moved the operands behind the options, so they run from optind to
    // the end.
    command_line.operands.assign(argv + optind, argv + argc);

    // Each relative directory starts from the one before: -C a -C b ends in a/b. If b fails, the
    // process stays in a, and the caller gets status 2.
    for (const std::string& directory : directories) {
        if (const Result<> changed = file_change_directory(directory); !changed) {
            const Failure failure{"change into directory", "\"" + directory + "\"",
                                  changed.failure().reason};
            std::fprintf(stderr, "%s: %s\n", program.name, failure_text(failure).c_str());
            command_line.exit_status = 2;
            return command_line;
        }
    }
    command_line.directory_given = !directories.empty();
    return command_line;
}

int refuse_command_line(const ProgramInfo& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name,
                 message.c_str(), program.name);
    return 2;
}

int refuse_value(const ProgramInfo& program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.name, message.c_str());
    return 2;
}

std::string refused_asset_line(const std::string& file_name, const std::string& folder,
                               const Failure& failure, const std::string& consequence,
                               const std::string& installed_dir, const std::string& program_name) {
    std::string line = program_name + ": \"" + file_name + "\" in " + folder + ": " +
                       failure_text(failure) + "; " + consequence;
    if (!installed_dir.empty()) {
        line += " (" + program_name + " -C " + quoted_for_shell(installed_dir) +
                " finds the installed one)";
    }
    return line;
}

std::string quoted_for_shell(const std::string& word) {
#if defined(_WIN32)
    constexpr std::string_view plain_punctuation = "_-./:@%+\\";
#else
    constexpr std::string_view plain_punctuation = "_-./:@%+";
#endif
    // An empty word needs quotes or the shell would drop it. The test below 0x80 keeps the locale
    // from letting isalnum pass bytes of a UTF-8 name, which are quoted instead.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x80 && std::isalnum(byte) != 0) ||
               plain_punctuation.find(c) != std::string_view::npos;
    });
    if (plain) {
        return word;
    }
#if defined(_WIN32)
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped one and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

std::string installed_asset_hint(const std::string& folder) {
    std::error_code error;
    // equivalent compares the files themselves, so another spelling of the same folder or a link
    // to it gives no hint. With an error_code neither call reports a failure by throwing
    // filesystem_error; when the given folder does not exist, equivalent is false and the hint is
    // kept.
    if (!std::filesystem::is_directory(path_of_name(installed_asset_dir), error) ||
        std::filesystem::equivalent(path_of_name(installed_asset_dir), path_of_name(folder),
                                    error)) {
        return {};
    }
    return installed_asset_dir;
}
