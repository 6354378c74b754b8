#pragma once

// The system's side of the frame files, called by frame_files.cpp only: frame_files_posix.cpp
// or frame_files_windows.cpp. A failure returns -1 with the reason in errno, as on POSIX.

#include <cstddef>
#include <string>

// Creates the named file for writing only when nothing has that name yet, so that it is a new
// regular file of this run; returns its descriptor.
int create_new_file(const std::string& file_name);

// Writes some of the bytes, at least one unless it fails; returns how many.
long long write_some(int descriptor, const unsigned char* bytes, std::size_t count);

int close_file(int descriptor);

// Gives the file at `from` the name `to`, in place of any file that has it.
int replace_file(const std::string& from, const std::string& to);

void remove_file(const std::string& file_name);

int process_id();

// From now on the system's requests to stop (SIGINT and SIGTERM; Ctrl+C, Ctrl+Break and the
// console's closing) call stop_now() with the request's name and then end the program as that
// request ends it. Called before any thread starts.
void call_stop_now_on_stop_requests();

// Removes every temporary, keeps them from being made again, and says on stderr which request
// stopped the program.
void stop_now(const char* request_name);
