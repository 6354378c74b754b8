#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "demo/frame_state.h"
#include "platform/graphics/screen.h"
#include "platform/result/result.h"
#include "platform/sound/sound_output.h"

// The name every message of the demo starts with, on the desktop and on the page.
inline constexpr char demo_program_name[] = "scrolldemo";
// The window's caption, and that of the boxes that stand in for a missing console.
inline constexpr char demo_caption[] = "Kurvolino";

// The two files a run reads from the working directory.
enum class DemoAsset { music, picture };
inline constexpr char music_file_name[] = "Zu_lom.xm";  // the picture's: backdrop.h
// The master volume the music plays at, 0..255: the module's own level. Recordings use it too.
inline constexpr int music_volume = 255;

// The demo's Screen: 640 × 480, in a window, on a page or headless.
inline constexpr int demo_screen_width = 640;
inline constexpr int demo_screen_height = 480;
// The frames a second the demo's motions were made for, which its screen savers keep on any
// display.
inline constexpr int demo_frame_rate = 60;

// What a platform plugs into a run: the caption, the Screen and the sound, each as a function
// that run_demo calls once, in that order; what it is told when the sound or an asset is
// refused; the random source's seed; and what it does after each frame. The desktop, the page
// and the headless tools each fill in what they need of it; everything else about a run is the
// same code.
struct DemoHost {
    // Stores the window's caption before the Screen opens. Empty where nothing shows one.
    std::function<void(std::string_view caption)> set_caption;
    // Opens the 640 × 480 Screen, or says why it could not.
    std::function<OpenedScreen()> open_screen;
    // Opens sound output at `mixing_rate` Hz, or says why it could not; the run then goes on
    // silent. Empty for a run that is always silent.
    std::function<Result<std::unique_ptr<SoundOutput>>(int mixing_rate)> open_sound;

    // Told when sound output did not open, with why; the run goes on silent. May be empty.
    std::function<void(const Failure& failure)> sound_refused;
    // Told when the music (only tried once sound output opened) or the picture is missing or
    // refused, with the file's name and why; the run goes on without it. May be empty.
    std::function<void(DemoAsset asset, const char* file_name, const Failure& failure)>
        asset_refused;
    // Seed of the random source; none seeds it from the clock.
    std::optional<std::uint32_t> seed;
    // Called with frame 0 once the backdrop is drawn and with frame n once frame n is done;
    // returning false ends the run. When empty, only Escape ends it.
    std::function<bool(std::int64_t frame, Screen& screen)> after_drawing;
};

// One pass of the frame loop: makes the strips, steps `state`, waits for the retrace, stamps the
// columns, draws the bars and frees the strips. Returns whether Escape is held at its end.
bool run_frame(Screen& screen, FrameState& state);

// Stores the caption, opens the Screen, starts the music, draws the backdrop, then runs frames
// until Escape is held at the end of a frame or the host ends the run; stops the music and
// returns. The Screen, and with it the window, closes as it returns, right before the program
// ends. Fails only when no Screen opened, before anything was drawn.
Result<> run_demo(const DemoHost& host);
