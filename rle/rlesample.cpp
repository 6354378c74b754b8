// rlesample: compresses "sampletxt.txt" into "sampletxt.rle", decodes that into
// "sampletxt.rle.txt", announces each phase and waits for a key.

#include "platform/console/console.h"
#include "rle/rle.h"

namespace {

// Prints the failure, if any, as the program's one error line.
bool report(const RleResult& result) {
    if (!result.ok()) {
        console_print_error("rlesample: " + failure_text(result.failure));
    }
    return result.ok();
}

// Returns the exit status: 0 when both phases succeeded, 1 when one failed; a failed phase
// skips the phases after it, so a stale stream is never decoded.
int run_sample() {
    console_print_line("Compressing...");
    console_print_line("RLE");
    if (!report(rle_compress("sampletxt.txt", "sampletxt.rle"))) {
        return 1;
    }
    console_print_line("Decompressing...");
    console_print_line("RLE");
    if (!report(rle_decompress("sampletxt.rle", "sampletxt.rle.txt"))) {
        return 1;
    }
    console_print_line("Well done...");
    return 0;
}

}  // namespace

int main() {
    const int status = run_sample();
    console_wait_for_key();
    console_end_program(status);
}
