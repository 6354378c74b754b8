// rlesample: compresses "sampletxt.txt" into "sampletxt.rle", decodes that into
// "sampletxt.rle.txt", announces each phase and waits for a key. `--help` or `--version` as the
// only argument prints the usage or the version instead and touches no file; any other
// arguments are ignored.

#include <string_view>

#include "platform/console/console.h"
#include "rle/rle.h"

namespace {

constexpr std::string_view usage =
    "Usage: rlesample [--help | --version]\n"
    "Compresses sampletxt.txt in the current folder into the run-length stream\n"
    "sampletxt.rle, decodes that into sampletxt.rle.txt, announces each phase and\n"
    "waits for a key. A missing sampletxt.txt is created empty. Arguments are\n"
    "ignored, except for one alone:\n"
    "\n"
    "      --help     print this help and exit\n"
    "      --version  print the version and exit\n";

constexpr std::string_view version = "rlesample (Kurvolino) " KURVOLINO_VERSION "\n";

// Prints the failure, if any, as the program's one error line.
bool report(const Result<>& result) {
    if (!result) {
        console_print_error("rlesample: " + failure_text(result.failure()));
    }
    return result.ok();
}

// Prints the two lines that announce a phase.
Result<> announce(std::string_view phase) {
    RETURN_IF_FAILED(console_print_line(phase));
    return console_print_line("RLE");
}

// Returns the exit status: 0 when both phases succeeded, 1 when one failed or its announcement
// could not be written; a failed step skips the steps after it, so a stale stream is never
// decoded.
int run_sample() {
    if (!report(announce("Compressing...")) ||
        !report(rle_compress("sampletxt.txt", "sampletxt.rle")) ||
        !report(announce("Decompressing...")) ||
        !report(rle_decompress("sampletxt.rle", "sampletxt.rle.txt")) ||
        !report(console_print_line("Well done..."))) {
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    use_utf8_arguments(argc, argv);
    if (argc == 2 &&
        (argv[1] == std::string_view("--help") || argv[1] == std::string_view("--version"))) {
        const bool help = argv[1] == std::string_view("--help");
        console_end_program(
            report(console_print_text(with_system_line_ends(help ? usage : version))) ? 0 : 1);
    }
    const int status = run_sample();
    console_wait_for_key();
    console_end_program(status);
}
