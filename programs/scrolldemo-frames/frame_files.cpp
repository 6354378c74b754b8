/*
 * Keeps a run from overwriting its own inputs and, on a stop request, clears the temporaries and
 * says so. remove_temporaries_on_signals stores the wording, then hands over to the system's side,
 * which calls stop_now and ends the program afterwards.
 */
#include "programs/scrolldemo-frames/frame_files.h"
#include "platform/files/utf8_path.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files/file.h"
#include "platform/files/file_in_progress.h"
#include "programs/scrolldemo-frames/frame_files_system.h"

namespace {

// What stop_now says; set before any thread starts.
std::string stopping_program;
bool stopping_after_progress_line = false;

}  // namespace

void stop_now(const char* request_name) {
    remove_temporaries_for_good();
    std::fprintf(stderr, "%s%s: stopped by %s; every file written is complete\n",
                 stopping_after_progress_line ? "\n" : "", stopping_program.c_str(), request_name);
}

Result<> refuse_outputs_over_inputs(const std::vector<std::string>& outputs,
                                    const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        // The error code keeps this from throwing: a path that cannot be examined is skipped like
        // a missing one.
        std::error_code error;
        if (!std::filesystem::exists(path_of_name(input), error)) {
            continue;
        }
        for (const std::string& output : outputs) {
            if (file_same_as(output, input)) {
                return Failure{
                    {}, output, "is the same file as " + input + "; it was left untouched"};
            }
        }
    }
    return {};
}

void remove_temporaries_on_signals(const char* program_name, bool after_progress_line) {
    // Stored before the handler is installed: stop_now reads both without a lock, on another
    // thread.
    stopping_program = program_name;
    stopping_after_progress_line = after_progress_line;
    call_stop_now_on_stop_requests();
}
