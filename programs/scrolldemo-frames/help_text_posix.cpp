/*
 * Words the system-dependent help for a POSIX shell and its signals, with the frame size set into
 * the example command.
 */
#include "programs/scrolldemo-frames/help_text.h"

extern const char frames_help_stream[] =
    "      --stream         write the frames one after another to standard output,\n"
    "                         raw (not with --out); a reader that closes the pipe\n"
    "                         ends it at once, silently, by SIGPIPE, as it ends cat\n";

extern const char frames_help_stopping[] = "SIGINT, SIGTERM and SIGHUP remove the temporaries.\n";

// The && matters: ffmpeg takes demo.wav as its second input, so the music must be complete before
// streaming starts.
std::string frames_help_video(const std::string& screen_size) {
    return "A video: scrolldemo-frames --music demo.wav 0..599 &&\n"
           "  scrolldemo-frames --stream 0..599 | ffmpeg -f rawvideo \\\n"
           "  -pixel_format bgr0 -video_size " +
           screen_size +
           " -framerate 60 -i - -i demo.wav \\\n"
           "  demo.mp4\n"
           "(scrolldemo-record makes one with its music in one command)\n";
}
