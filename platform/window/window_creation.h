#pragma once

#include <memory>
#include <string>

#include "platform/graphics/screen.h"
#include "platform/result/result.h"
#include "platform/window/present_path.h"
#include "platform/window/window_options.h"

struct SDL_Window;

// The SDL window as the presentation thread creates it: its scale, fitted to the display, and
// what the Screen is shown through.

// The scale a window opened with and the display's usable area it was fitted to.
struct WindowFit {
    int scale = 1;
    int area_width = 0;  // 0 × 0 where the display does not tell
    int area_height = 0;
};

// The scale for the window on display `display_index`: the one asked for (display_scale: the
// display's own) while it fits the display's usable area, else the largest whole one that does.
WindowFit fit_to_display(int requested_scale, int width, int height, int display_index = 0);

struct ShownWindow;

// Under display_scale, sizes and centres a window that moved to another display anew for that
// display's scale factor; a window in full screen keeps its size.
void follow_display_scale(const ShownWindow& shown);

// The SDL window and what the Screen is shown through; destroyed before SDL video quits.
struct ShownWindow {
    ShownWindow() = default;
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;
    ~ShownWindow();

    SDL_Window* window = nullptr;
    std::unique_ptr<PresentPath> path;
    int refresh_rate_hz = 0;             // 0 when the display does not tell
    bool whole_window_due = true;        // new, uncovered or resized: borders too
    bool hosted = false;                 // a screen saver host's window: it takes no input
    bool follows_display_scale = false;  // opened at display_scale
    bool ends_on_input = false;          // a screen saver's: the user is back
    int pointer_x = 0;                   // where the pointer was as it opened
    int pointer_y = 0;
    int screen_width = 0;
    int screen_height = 0;
};

// Creates the window for `screen` at `scale`, captioned `caption`, or adopts the host's window
// the options name, with what it is shown through.
Result<> create_window(ShownWindow& shown, const Screen& screen, const WindowOptions& options,
                       int scale, const std::string& caption);
