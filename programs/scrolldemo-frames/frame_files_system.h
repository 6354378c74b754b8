#pragma once

// The system's side of the frame tool's stop, called by frame_files.cpp only:
// frame_files_posix.cpp or frame_files_windows.cpp.

// From now on the system's requests to stop (SIGINT, SIGTERM and SIGHUP, those not ignored at
// the start; Ctrl+C, Ctrl+Break and the console's closing) call stop_now() with the request's
// name and then end the program as that request ends it. Called before any thread starts.
void call_stop_now_on_stop_requests();

// Removes every temporary, keeps them from being made again, and says on stderr which request
// stopped the program.
void stop_now(const char* request_name);
