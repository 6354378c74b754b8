/*
 * Opens a Screen shown in a window. Both entry points lead to one function, which checks the
 * request, creates the Screen, starts the presentation for it and attaches the resulting presenter
 * before handing the Screen to the caller. Unusable sizes, scales, frame rates and depths are
 * turned down before anything is created.
 */
#include "platform/window/window.h"

#include <utility>

#include "platform/window/presentation_thread.h"

namespace {

OpenedScreen open_windowed_screen(int width, int height, int depth_bits,
                                  const WindowOptions& options, std::string video_driver) {
    // Puts every refusal in one form, naming the size asked for, such as "a 320x200 window", with
    // the reason after it.
    const auto not_opened = [&](std::string reason) {
        return OpenedScreen{
            Failure{"open", "a " + std::to_string(width) + "x" + std::to_string(height) + " window",
                    std::move(reason)}};
    };
    if (width <= 0 || height <= 0) {
        return not_opened("a window needs a positive width and height");
    }
    // fitting_scale and display_scale stand for a choice rather than a factor, so they skip the
    // range check; display_frame_rate does the same below.
    if (options.scale != fitting_scale && options.scale != display_scale &&
        (options.scale < 1 || options.scale > largest_window_scale)) {
        return not_opened("the scale must be 1 to " + std::to_string(largest_window_scale) +
                          ", not " + std::to_string(options.scale));
    }
    if (options.frame_rate != display_frame_rate &&
        (options.frame_rate < lowest_frame_rate || options.frame_rate > highest_frame_rate)) {
        return not_opened("the frame rate must be " + std::to_string(lowest_frame_rate) + " to " +
                          std::to_string(highest_frame_rate) + " frames a second, not " +
                          std::to_string(options.frame_rate));
    }
    if (depth_bits != 32) {
        return not_opened("only 32-bit colour is offered, not " + std::to_string(depth_bits) +
                          "-bit");
    }
#if !defined(_WIN32)
    // Only SDL's X11 driver draws into a window that another program made; on Windows, its own.
    if (options.host_window && video_driver.empty()) {
        video_driver = "x11";
    }
#endif
    // On the heap, so the Screen that start_presentation is given keeps its address when ownership
    // passes to the caller.
    auto screen = std::make_unique<Screen>(width, height);
    Result<StartedWindow> started =
        start_presentation(*screen, WindowRequest{options, std::move(video_driver)});
    if (!started) {
        // With a host window the failure is passed on unchanged; otherwise its text becomes the
        // reason in the message about the window.
        return options.host_window ? started.failure()
                                   : not_opened(failure_text(started.failure()));
    }
    const WindowFit fit = started->fit;
    screen->attach_presenter(std::move(started->presenter));
    // Tells the caller when a scale asked for did not fit: asking for 4 and getting 3 calls
    // scale_reduced with 3 and the area's size. fitting_scale asks for no particular factor, so
    // nothing counts as reduced.
    if (options.scale != fitting_scale && fit.scale < options.scale && options.scale_reduced) {
        options.scale_reduced(fit.scale, fit.area_width, fit.area_height);
    }
    return screen;
}

}  // namespace

OpenedScreen open_screen(int width, int height, int depth_bits, const WindowOptions& options) {
    // The empty name means that the caller chose no video driver.
    return open_windowed_screen(width, height, depth_bits, options, {});
}

OpenedScreen open_screen_with_video_driver(int width, int height, int depth_bits,
                                           const std::string& video_driver,
                                           const WindowOptions& options) {
    return open_windowed_screen(width, height, depth_bits, options, video_driver);
}
