#pragma once

// The lines of scrolldemo-frames' --help that differ by system, one file for each: what a
// reader that closes --stream's pipe does, what removes the temporaries, and a video made at
// the system's prompt. Each is whole lines.

#include <string>

// The --stream option.
extern const char frames_help_stream[];
// What ends a run with its temporaries removed.
extern const char frames_help_stopping[];
// The example, a command the system's shell takes as it is, for frames of `screen_size`
// ("640x480").
std::string frames_help_video(const std::string& screen_size);
