#include "demo/run_demo.h"

#include <utility>

#include "demo/backdrop.h"
#include "demo/frame_state.h"
#include "demo/rainbow_bars.h"
#include "demo/text_strips.h"
#include "platform/graphics/random.h"
#include "platform/sound/sound.h"

namespace {

constexpr int escape_scan_code = 1;

void report_refused(const DemoHost& host, DemoAsset asset, const char* file_name,
                    const Failure& failure) {
    if (host.asset_refused) {
        host.asset_refused(asset, file_name, failure);
    }
}

bool host_wants_next_frame(const DemoHost& host, std::int64_t frame, Screen& screen) {
    return !host.after_drawing || host.after_drawing(frame, screen);
}

}  // namespace

std::optional<Failure> run_demo(const DemoHost& host) {
    OpenedScreen opened = host.open_screen();
    if (!opened.screen) {
        return std::move(opened.failure);
    }
    Screen& screen = *opened.screen;

    // Without a device or a song the demo runs the same, only silent; the host only hears why
    // the song did not load.
    Song* song = nullptr;
    if (host.play_sound) {
        sound_init(64000, 32, 0);
        Failure not_loaded;
        song = music_load_song(music_file_name, &not_loaded);
        if (song == nullptr) {
            report_refused(host, DemoAsset::music, music_file_name, not_loaded);
        }
        music_set_master_volume(song, 255);
        music_play_song(song);
    }

    if (host.seed) {
        seed_random_with(*host.seed);
    } else {
        seed_random();
    }
    FrameState state;
    draw_noise_field(screen);
    if (const std::optional<Failure> refused = draw_picture(screen)) {
        report_refused(host, DemoAsset::picture, picture_file_name, *refused);
    }

    bool running = host_wants_next_frame(host, 0, screen);
    for (std::int64_t frame = 1; running; ++frame) {
        TextStrips strips = make_text_strips(state);
        // The strips hold this frame's values from before the step; the columns below use
        // the wave it computes.
        step_frame_state(state);
        wait_retrace(screen);
        draw_tangent_columns(screen, strips, state);
        draw_rainbow_bars(screen, state);
        const bool host_wants_next = host_wants_next_frame(host, frame, screen);
        free_text_strips(strips);
        running = host_wants_next && !key_down(screen, escape_scan_code);
    }

    if (host.play_sound) {
        music_stop_song(song);
        music_free_song(song);
        sound_close();
    }
    return std::nullopt;
}
