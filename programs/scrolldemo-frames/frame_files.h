#pragma once

// The frame tool's stop: on SIGINT, SIGTERM or SIGHUP (on Windows Ctrl+C, Ctrl+Break or the
// console's closing) the temporaries of the files being written (platform/files/
// file_in_progress.h) are removed before the program ends. The system's side is in
// frame_files_posix.cpp or frame_files_windows.cpp.

// From now on the requests to stop remove every temporary, print "PROGRAM: stopped by SIGNAL;
// every file written is complete" on stderr (on a new line when `after_progress_line`, so that
// the progress line stays) and end the program as the request ends it. A signal ignored when
// the program started stays ignored. Call it before starting threads.
void remove_temporaries_on_signals(const char* program_name, bool after_progress_line);
