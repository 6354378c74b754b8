#pragma once

#include <memory>
#include <string>

#include "platform/graphics/screen.h"
#include "platform/result/result.h"
#include "platform/window/window_creation.h"
#include "platform/window/window_options.h"

// The presentation thread: it starts SDL video, has the window created (window_creation.*),
// and runs its passes, which handle the window's events (window_events.*), show the Screen's
// marked rows and hand it the key states (key_states.*), and pace wait_retrace
// (present_timing.*), until the Screen stops its presenter and the window goes with the thread.

struct WindowRequest {
    WindowOptions options;     // its scale already checked: 1..8 or fitting_scale
    std::string video_driver;  // empty: whichever SDL finds, as long as it shows something
};

struct StartedWindow {
    std::unique_ptr<ScreenPresenter> presenter;  // for screen.attach_presenter
    WindowFit fit;
};

// Starts the thread for `screen` and waits until the window is up or could not be had. A
// window still up as the program ends is closed at exit (close_at_exit.*).
Result<StartedWindow> start_presentation(Screen& screen, WindowRequest request);
