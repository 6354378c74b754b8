#pragma once

#include <string>
#include <string_view>

#include "platform/result/result.h"

// SDL video as the presentation thread starts it: which driver, and why no window would be seen.

// SDL's video drivers that draw into memory only: nobody would see a window on one.
bool shows_nothing(std::string_view video_driver);

// SDL video, started on the calling thread and quit there when this goes.
class SdlVideo {
public:
    SdlVideo() = default;
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Starts it through `video_driver`, or, where that is empty, through the driver SDL finds
    // that shows something; fails when it finds none, saying why in the user's terms (no
    // DISPLAY or WAYLAND_DISPLAY set, or the display that could not be opened).
    Result<> start(const std::string& video_driver);

private:
    bool started_ = false;
};
