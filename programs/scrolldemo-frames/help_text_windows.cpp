#include "programs/scrolldemo-frames/help_text.h"

// Windows has no SIGPIPE: a closed pipe is a failed write there.
extern const char frames_help_stream[] =
    "      --stream         write the frames one after another to standard output,\n"
    "                         raw (not with --out); a reader that closes the pipe\n"
    "                         early makes it a failed write, status 1\n";

extern const char frames_help_stopping[] =
    "Ctrl+C, Ctrl+Break or closing the console remove the temporaries.\n";

// For a command prompt, where ^ continues a line.
std::string frames_help_video(const std::string& screen_size) {
    return "A video, at a command prompt, with FFmpeg for Windows:\n"
           "  scrolldemo-frames --music demo.wav 0..599 && ^\n"
           "  scrolldemo-frames --stream 0..599 | ffmpeg -f rawvideo -pixel_format bgr0 ^\n"
           "  -video_size " +
           screen_size + " -framerate 60 -i - -i demo.wav demo.mp4\n";
}
