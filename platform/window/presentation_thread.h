#pragma once

#include <memory>
#include <string>

#include "platform/graphics/screen.h"
#include "platform/result/result.h"
#include "platform/window/window.h"

// The presentation thread: it starts SDL video, creates the window, shows the Screen in it,
// keeps the key states, toggles full screen and paces wait_retrace, until the Screen stops its
// presenter and the window goes with the thread.

struct WindowRequest {
    WindowOptions options;     // its scale already checked: 1..8 or fitting_scale
    std::string video_driver;  // empty: whichever SDL finds, as long as it shows something
};

// The scale a window opened with and the display's usable area it was fitted to.
struct WindowFit {
    int scale = 1;
    int area_width = 0;  // 0 × 0 where the display does not tell
    int area_height = 0;
};

struct StartedWindow {
    std::unique_ptr<ScreenPresenter> presenter;  // for screen.attach_presenter
    WindowFit fit;
};

// Starts the thread for `screen` and waits until the window is up or could not be had. A
// window still up as the program ends is closed by an exit handler, before the libraries under
// it shut down.
Result<StartedWindow> start_presentation(Screen& screen, WindowRequest request);
