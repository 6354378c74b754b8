#pragma once

// The frame tool's stop: on SIGINT, SIGTERM or SIGHUP (on Windows Ctrl+C, Ctrl+Break or the
// console's closing) the temporaries of the files being written (platform/files/
// file_in_progress.h) are removed before the program ends. The system's side is in
// frame_files_posix.cpp or frame_files_windows.cpp.

#include <string>
#include <vector>

#include "platform/result/result.h"

// Refuses, before anything is written, the first output that is the same file as an input that
// exists, also under another name or through a link: writing it would destroy what the run
// reads. "OUTPUT is the same file as INPUT; it was left untouched".
Result<> refuse_outputs_over_inputs(const std::vector<std::string>& outputs,
                                    const std::vector<std::string>& inputs);

// From now on the requests to stop remove every temporary, print "PROGRAM: stopped by SIGNAL;
// every file written is complete" on stderr (on a new line when `after_progress_line`, so that
// the progress line stays) and end the program as the request ends it. A signal ignored when
// the program started stays ignored. Call it before starting threads.
void remove_temporaries_on_signals(const char* program_name, bool after_progress_line);
