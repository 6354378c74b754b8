#include "programs/scrolldemo-frames/frame_stream.h"

#include <csignal>
#include <vector>

#include "platform/console/console.h"
#include "programs/scrolldemo-frames/raw_frame.h"
#include "programs/scrolldemo-frames/wanted_frames.h"

Result<> stream_frames(const FrameOptions& options) {
    // A closed pipe ends the run at once and silently, also when started with SIGPIPE ignored.
    // (Windows has no SIGPIPE: there a closed pipe is a failed write.)
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_DFL);
#endif
    // One buffer for every frame: a frame's 1.2 MB, allocated anew each time, cost more than
    // drawing it.
    std::vector<Colour> pixels;
    Result<> streamed;
    std::int64_t written = 0;
    const FrameSink sink{
        [&](std::int64_t, Screen& screen) {
            copy_screen_pixels(screen, pixels);
            const std::span<const unsigned char> bytes = raw_frame_bytes(pixels);
            const Result<> printed =
                console_print_text({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            if (!printed) {
                streamed = Failure{"write", "to standard output", printed.failure().reason};
                return false;
            }
            ++written;
            return true;
        },
        [&] { return written; }, [&] { return streamed; }};
    return render_wanted_frames(options, sink);
}
