#pragma once

// A model of the platform work of one frame of the demo: two 640 × 64 strips created, a text
// drawn into each, 321 passes of 24 stamps in the demo's order at the demo's heights, 1,282 bar
// lines, the strips freed. It runs on either set of drawing operations, so the tests can compare
// the platform with the straightforward versions and the benchmark can time both.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/frame_state.h"
#include "demo/text_strips.h"
#include "platform/colour.h"
#include "platform/draw.h"
#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "tests/support/reference_drawing.h"

namespace frame_work {

inline constexpr int strip_width = 640;
inline constexpr int strip_height = 64;
inline constexpr int pass_count = 321;  // r = 0, 2, …, 640
inline constexpr int ghost_count = 22;

// What one frame draws with: the strips' text positions and levels and the columns' wave.
struct FrameInputs {
    int text_x = 0;
    int digits_x = 0;
    int grey_level = 0;
    int green_level = 0;
    int wave = 0;
    int hue_base = 0;
};

// The inputs of frames first_frame .. first_frame + count − 1 (the first frame is 1), stepped
// by the demo's own frame state.
inline std::vector<FrameInputs> demo_frames(int first_frame, int count) {
    std::vector<FrameInputs> frames;
    FrameState state;
    for (int frame = 1; frame < first_frame + count; ++frame) {
        FrameInputs inputs{
            state.scrollX, state.bitX + 600, state.greyLevel, state.greenLevel, 0, 0};
        step_frame_state(state);
        inputs.wave = state.wave;
        inputs.hue_base = state.hueBase;
        if (frame >= first_frame) {
            frames.push_back(inputs);
        }
    }
    return frames;
}

// The destination heights of every stamp of a frame with this wave, as the demo hands them over.
struct StampHeights {
    std::array<std::array<float, ghost_count>, pass_count> ghost{};
    float band = 0.0f;
    std::array<float, pass_count> greeting{};
};

inline StampHeights stamp_heights(int wave) {
    StampHeights heights;
    for (int pass = 0; pass < pass_count; ++pass) {
        const int r = 2 * pass;
        for (int j = 1; j <= ghost_count; ++j) {
            heights.ghost[pass][j - 1] = static_cast<float>(ghost_row_y(r, j, wave));
        }
        heights.greeting[pass] = static_cast<float>(greeting_y(r));
    }
    heights.band = static_cast<float>(main_band_y(wave));
    return heights;
}

struct DrawingOperations {
    void (*put_image)(Screen&, float, float, const Image&, int, int, int, int, PutMode, int);
    void (*draw_text)(Image&, float, float, std::string_view, Colour);
    void (*draw_line)(Screen&, float, float, float, float, Colour);
};

inline constexpr DrawingOperations platform_operations{&::put_image, &::draw_text, &::draw_line};
inline constexpr DrawingOperations reference_operations{
    &reference::put_image, &reference::draw_text, &reference::draw_line};

inline void run_frame(Screen& screen, const FrameInputs& inputs, const StampHeights& heights,
                      const DrawingOperations& draw) {
    auto greeting_strip = image_create(strip_width, strip_height, 0);
    auto bit_strip = image_create(strip_width, strip_height, 0);
    draw.draw_text(*greeting_strip, static_cast<float>(inputs.text_x), 0.0f, scroll_text,
                   make_colour(inputs.grey_level, inputs.grey_level, inputs.grey_level));
    draw.draw_text(*bit_strip, static_cast<float>(inputs.digits_x), 0.0f, digit_text,
                   make_colour(0, inputs.green_level, 0));

    for (int pass = 0; pass < pass_count; ++pass) {
        const int r = 2 * pass;
        const auto x = static_cast<float>(r);
        for (int j = 0; j < ghost_count; ++j) {
            draw.put_image(screen, x, heights.ghost[pass][j], *bit_strip, r, 0, r + 2, 16,
                           PutMode::blend, 10);
        }
        draw.put_image(screen, x, heights.band, *bit_strip, r, 0, r + 2, 16, PutMode::blend, 75);
        draw.put_image(screen, x, heights.greeting[pass], *greeting_strip, r, 0, r + 2, 16,
                       PutMode::copy, 0);
    }

    // The bars' colours only need to differ from column to column.
    for (int column = 0; column <= 640; ++column) {
        const auto x = static_cast<float>(column);
        const int hue = inputs.hue_base + column;
        draw.draw_line(screen, x, 0.0f, x, 8.0f, make_colour(hue, 255 - hue, hue >> 8));
        draw.draw_line(screen, x, 472.0f, x, 480.0f, make_colour(hue >> 8, hue, 255 - hue));
    }

    image_destroy(std::move(bit_strip));
    image_destroy(std::move(greeting_strip));
}

}  // namespace frame_work
