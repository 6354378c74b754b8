#pragma once

// The demo's frames written out straightforwardly with the oracle's drawing operations of
// reference_drawing.h, every stamp's height from its own tangent, for the tests and benchmarks
// to set beside the demo's own run_frame. It reads the demo's named constants, so they compare
// the demo with a model of the same drawing rather than with a copy of it.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "demo/backdrop.h"
#include "demo/frame_state.h"
#include "demo/rainbow_bars.h"
#include "demo/run_demo.h"
#include "demo/text_strips.h"
#include "platform/graphics/bmp.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/random.h"
#include "platform/graphics/screen.h"
#include "tests/support/reference_drawing.h"

namespace frame_work {

// The state at the start of frame `frame` (the first frame is 1), stepped by the demo's own rule.
inline FrameState state_before_frame(int frame) {
    FrameState state;
    for (int step = 1; step < frame; ++step) {
        step_frame_state(state);
    }
    return state;
}

inline void reference_stamp(Screen& screen, int column, double y, const Image& strip, PutMode mode,
                            int alpha) {
    reference::put_image(screen, static_cast<float>(column), static_cast<float>(y), strip, column,
                         0, column + slice_last_column, slice_last_row, mode, alpha);
}

// The same frame, straightforwardly: the strips and texts, 24 stamps a pass at heights worked
// out afresh, and the bars' 1,282 lines.
inline void reference_frame(Screen& screen, FrameState& state) {
    auto greeting = image_create(strip_width, strip_height, 0);
    auto bits = image_create(strip_width, strip_height, 0);
    reference::draw_text(*greeting, static_cast<float>(state.scrollX), 0.0f, scroll_text,
                         make_colour(state.greyLevel, state.greyLevel, state.greyLevel));
    reference::draw_text(*bits, static_cast<float>(state.bitX + digits_offset), 0.0f, digit_text,
                         make_colour(0, state.greenLevel, 0));
    step_frame_state(state);

    for (int column = 0; column <= last_pass_column; column += pass_step) {
        for (int ghost_row = 1; ghost_row <= ghost_rows; ++ghost_row) {
            reference_stamp(screen, column, reference::ghost_row_y(column, ghost_row, state.wave),
                            *bits, PutMode::blend, ghost_alpha);
        }
        reference_stamp(screen, column, reference::main_band_y(state.wave), *bits, PutMode::blend,
                        main_band_alpha);
        reference_stamp(screen, column, reference::greeting_y(column), *greeting, PutMode::copy, 0);
    }

    for (int column = 0; column <= last_bar_column; ++column) {
        const auto x = static_cast<float>(column);
        state.hueCursor += 1;
        const Colour top = reference::hue_wheel(state.hueCursor);
        reference::draw_line(screen, x, top_bar_first_row, x, top_bar_last_row, top);
        std::int32_t mirrored_position = state.hueBase + last_bar_column - column;
        const Colour bottom = reference::hue_wheel(mirrored_position);
        reference::draw_line(screen, x, bottom_bar_first_row, x, bottom_bar_last_row, bottom);
    }

    image_destroy(std::move(bits));
    image_destroy(std::move(greeting));
}

// The backdrop, straightforwardly: the noise pixel by pixel, then the picture by the platform's
// loader, which has tests of its own.
inline void reference_backdrop(Screen& screen, std::uint32_t seed, const std::string& picture) {
    seed_random_with(seed);
    for (int column = 0; column <= last_noise_column; ++column) {
        for (int row = first_noise_row; row <= last_noise_row; ++row) {
            const int green = round_half_even(next_random() * 255.0);
            reference::set_pixel(screen, static_cast<float>(column), static_cast<float>(row),
                                 make_colour(0, green, 0));
        }
    }
    static_cast<void>(load_bmp(screen, picture));  // a refused picture leaves the noise
}

// run_demo's sequence on `screen` by the oracle: the backdrop, then frames 1, 2, … while
// `after_drawing(frame, screen)` (called with 0 after the backdrop) returns true.
inline void reference_run(Screen& screen, std::uint32_t seed, const std::string& picture,
                          const std::function<bool(std::int64_t, Screen&)>& after_drawing) {
    reference_backdrop(screen, seed, picture);
    FrameState state;
    for (std::int64_t frame = 0; after_drawing(frame, screen); ++frame) {
        reference_frame(screen, state);
    }
}

}  // namespace frame_work
