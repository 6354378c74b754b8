#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/files/failure.h"
#include "platform/graphics/screen.h"

// The two files a run reads from the working directory.
enum class DemoAsset { music, picture };
inline constexpr char music_file_name[] = "Zu_lom.xm";  // the picture's: backdrop.h

// The demo's Screen: 640 × 480, in a window or headless.
inline constexpr int demo_screen_width = 640;
inline constexpr int demo_screen_height = 480;

// What differs between the program and the headless frame renderer; everything else about a
// run is the same code.
struct DemoHost {
    // Opens the 640 × 480 Screen: in a window, or headless.
    std::function<OpenedScreen()> open_screen;
    // Whether the sound library starts and the music plays.
    bool play_sound = true;
    // Told when the music (only tried with play_sound) or the picture is missing or refused,
    // with the file's name and why; the run goes on without it. May be empty.
    std::function<void(DemoAsset asset, const char* file_name, const Failure& failure)>
        asset_refused;
    // Seed of the random source; none seeds it from the clock.
    std::optional<std::uint32_t> seed;
    // Called with frame 0 once the backdrop is drawn and with frame n at the end of frame n's
    // drawing; returning false ends the run. When empty, only Escape ends it.
    std::function<bool(std::int64_t frame, Screen& screen)> after_drawing;
};

// Opens the Screen, starts the music, draws the backdrop, then runs frames until Escape is held
// at the end of a frame or the host ends the run; stops the music and returns. The Screen, and
// with it the window, closes as it returns, right before the program ends. Returns nothing
// when the run ended so, or why no Screen opened, before anything was drawn.
std::optional<Failure> run_demo(const DemoHost& host);
