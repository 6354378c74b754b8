#include "programs/scrolldemo-frames/frame_files.h"

#include <cstdio>
#include <string>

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

void remove_temporaries_on_signals(const char* program_name, bool after_progress_line) {
    stopping_program = program_name;
    stopping_after_progress_line = after_progress_line;
    call_stop_now_on_stop_requests();
}
