#pragma once

// scrolldemo-frames' command line: its options, its help text and its refusals.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result/result.h"
#include "programs/scrolldemo-frames/frame_ranges.h"
#include "programs/shared/command_line.h"

struct FrameOptions {
    std::optional<std::uint32_t> seed;
    bool raw = false;
    bool stream = false;
    std::optional<std::string> out_dir;
    std::optional<std::string> music_file;
    int rate = 48000;  // the music's samples a second
    int fps = 60;      // the frames a second the recording stands for
    std::vector<FrameRange> frames;
};

// The program's name and its --help text, every line of it within 79 columns.
const ProgramInfo& frame_program();

// The exit status when the program is to end at once (after --help, --version or a refusal,
// printed), or nothing when `options` is complete.
std::optional<int> read_options(int argc, char** argv, FrameOptions& options);

// "scrolldemo-frames: " and the failure's words, on standard error.
void report_failure(const Failure& failure);

// The line scrolldemo prints for a missing or refused file of the working directory, with what
// this program does without it.
void report_refused_asset(const char* file_name, const Failure& failure,
                          const std::string& consequence);
