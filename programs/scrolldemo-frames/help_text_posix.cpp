#include "programs/scrolldemo-frames/help_text.h"

extern const char frames_help_stream[] =
    "      --stream         write the frames one after another to standard output,\n"
    "                         raw (not with --out); a reader that closes the pipe\n"
    "                         ends it at once, silently, by SIGPIPE, as it ends cat\n";

extern const char frames_help_stopping[] = "SIGINT and SIGTERM remove the temporaries.\n";

extern const char frames_help_video[] =
    "A video: scrolldemo-frames --music demo.wav 0..599 &&\n"
    "  scrolldemo-frames --stream 0..599 | ffmpeg -f rawvideo -pixel_format bgr0 \\\n"
    "  -video_size 640x480 -framerate 60 -i - -i demo.wav demo.mp4\n"
    "(tools/record-video.sh in the sources does this in one command)\n";
