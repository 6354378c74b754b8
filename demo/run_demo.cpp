/*
 * Runs the demo from opening the Screen to stopping the music, with everything platform-specific
 * reached through the host's functions. Missing sound, music or picture is reported and passed
 * over; only a Screen that fails to open ends the run early. One FrameState lives through the
 * whole loop and carries all motion from frame to frame.
 */
#include "demo/run_demo.h"

#include <utility>

#include "demo/backdrop.h"
#include "demo/rainbow_bars.h"
#include "demo/text_strips.h"
#include "platform/graphics/random.h"

namespace {

constexpr int escape_scan_code = 1;
constexpr int mixing_rate = 64000;

void report_refused(const DemoHost& host, DemoAsset asset, const char* file_name,
                    const Failure& failure) {
    // Calling an empty std::function throws, so each optional callback is tested first.
    if (host.asset_refused) {
        host.asset_refused(asset, file_name, failure);
    }
}

bool host_wants_next_frame(const DemoHost& host, std::int64_t frame, Screen& screen) {
    return !host.after_drawing || host.after_drawing(frame, screen);
}

// The sound output and the song while the demo runs; either may be missing, and the demo then
// runs the same, only silent. The host hears why.
struct Music {
    std::unique_ptr<SoundOutput> output;
    Song* song = nullptr;
};

Music start_music(const DemoHost& host) {
    if (!host.open_sound) {
        return {};
    }
    Result<std::unique_ptr<SoundOutput>> opened = host.open_sound(mixing_rate);
    if (!opened) {
        if (host.sound_refused) {
            host.sound_refused(opened.failure());
        }
        return {};
    }
    Music music{std::move(*opened)};
    Result<Song*> loaded = music.output->load_song(music_file_name);
    if (loaded) {
        music.song = *loaded;
    } else {
        // A refused song leaves the output open, so stop_music still has it to close.
        report_refused(host, DemoAsset::music, music_file_name, loaded.failure());
    }
    music.output->set_master_volume(music.song, music_volume);
    music.output->play_song(music.song);
    return music;
}

// The song is stopped and freed through the output, so the output must go last. Without an output
// there is nothing to undo, and run_demo can call this after any start.
void stop_music(Music& music) {
    if (!music.output) {
        return;
    }
    music.output->stop_song(music.song);
    music.output->free_song(music.song);
    music.output.reset();
}

}  // namespace

bool run_frame(Screen& screen, FrameState& state) {
    TextStrips strips = make_text_strips(state);
    // The strips hold this frame's values from before the step; the columns below use the wave
    // it computes.
    step_frame_state(state);
    wait_retrace(screen);
    draw_tangent_columns(screen, strips, state);
    // Drawn after the columns, so the bars cover stamps that reach the edge rows, and after the
    // step, which resets hueCursor.
    draw_rainbow_bars(screen, state);
    free_text_strips(strips);
    return key_down(screen, escape_scan_code);
}

Result<> run_demo(const DemoHost& host) {
    if (host.set_caption) {
        host.set_caption(demo_caption);
    }
    OpenedScreen opened = host.open_screen();
    // Nothing else has been started yet, so returning here needs no cleanup.
    RETURN_IF_FAILED(opened);
    Screen& screen = **opened;
    Music music = start_music(host);

    // Seeding precedes all drawing, so a given seed already holds for the backdrop.
    if (host.seed) {
        seed_random_with(*host.seed);
    } else {
        seed_random();
    }
    FrameState state;
    draw_noise_field(screen);
    if (const Result<> drawn = draw_picture(screen); !drawn) {
        report_refused(host, DemoAsset::picture, picture_file_name, drawn.failure());
    }

    bool running = host_wants_next_frame(host, 0, screen);
    for (std::int64_t frame = 1; running; ++frame) {
        const bool escape_held = run_frame(screen, state);
        // The host is asked first, so it also hears of the frame at whose end Escape was held.
        running = host_wants_next_frame(host, frame, screen) && !escape_held;
    }

    stop_music(music);
    return {};
}
