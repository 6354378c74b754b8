#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/draw.h"
#include "platform/graphics/geometry.h"

namespace {

// Brings an end next to the target without moving it to the other side: −1 and `size` stand
// for every position beyond the first and the last index.
int pull_in(int coordinate, int size) {
    return std::clamp(coordinate, -1, size);
}

// One pixel in each of `height` rows, `stride` apart: the rainbow bars draw 1,282 such lines a
// frame, where a fill per row would cost more than its one pixel.
void fill_column(Colour* pixel, int stride, int height, Colour colour) {
    for (int k = 0; k < height; ++k) {
        *pixel = colour;
        pixel += stride;
    }
}

// A horizontal or vertical segment is a rectangle one pixel wide or high.
RowSpan draw_straight(PixelView target, int column1, int row1, int column2, int row2,
                      Colour colour) {
    const int left = pull_in(std::min(column1, column2), target.width);
    const int right = pull_in(std::max(column1, column2), target.width);
    const int top = pull_in(std::min(row1, row2), target.height);
    const int bottom = pull_in(std::max(row1, row2), target.height);
    const ClippedRect span =
        clip_rect(left, top, right - left + 1, bottom - top + 1, target.width, target.height);
    if (span.empty()) {
        return {};
    }
    if (span.width == 1) {
        fill_column(target.row(span.row) + span.column, target.stride, span.height, colour);
    } else {
        for (int k = 0; k < span.height; ++k) {
            std::fill_n(target.row(span.row + k) + span.column, span.width, colour);
        }
    }
    return {span.row, span.height};
}

// Any other segment: step along its longer axis, and take the nearest pixel of the shorter axis
// (halves away from the first end). Only the steps whose longer-axis coordinate lies on the
// target are walked, so ends far outside cost nothing; each pixel is then clipped on its own.
// The rows of the pixels drawn follow each other, since a row moves by at most one per step.
RowSpan draw_slanted(PixelView target, int column1, int row1, int column2, int row2,
                     Colour colour) {
    const std::int64_t column_distance = std::abs(std::int64_t{column2} - column1);
    const std::int64_t row_distance = std::abs(std::int64_t{row2} - row1);
    const bool along_columns = column_distance >= row_distance;
    const std::int64_t major_start = along_columns ? column1 : row1;
    const std::int64_t minor_start = along_columns ? row1 : column1;
    const int major_step = (along_columns ? column2 > column1 : row2 > row1) ? 1 : -1;
    const int minor_step = (along_columns ? row2 > row1 : column2 > column1) ? 1 : -1;
    const std::int64_t major_length = along_columns ? column_distance : row_distance;
    const std::int64_t minor_length = along_columns ? row_distance : column_distance;
    const std::int64_t major_size = along_columns ? target.width : target.height;

    // Steps i with major_start + major_step · i in 0 .. major_size − 1.
    const std::int64_t first_on = major_step > 0 ? -major_start : major_start - (major_size - 1);
    const std::int64_t last_on = major_step > 0 ? major_size - 1 - major_start : major_start;
    const std::int64_t first = std::max<std::int64_t>(first_on, 0);
    const std::int64_t last = std::min(last_on, major_length);
    if (first > last) {
        return {};
    }

    int top_drawn = target.height;
    int bottom_drawn = -1;
    for (std::int64_t i = first; i <= last; ++i) {
        // Unsigned: 2 · i · minor_length reaches 2^63 for ends 2^31 apart.
        const auto numerator =
            2 * static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(minor_length) +
            static_cast<std::uint64_t>(major_length);
        const auto minor_offset =
            static_cast<std::int64_t>(numerator / (2 * static_cast<std::uint64_t>(major_length)));
        const auto major = static_cast<int>(major_start + major_step * i);
        const auto minor = static_cast<int>(minor_start + minor_step * minor_offset);
        const int column = along_columns ? major : minor;
        const int row = along_columns ? minor : major;
        const ClippedRect pixel = clip_rect(column, row, 1, 1, target.width, target.height);
        if (pixel.empty()) {
            continue;
        }
        target.row(row)[column] = colour;
        top_drawn = std::min(top_drawn, row);
        bottom_drawn = std::max(bottom_drawn, row);
    }
    if (bottom_drawn < top_drawn) {
        return {};
    }
    return {top_drawn, bottom_drawn - top_drawn + 1};
}

// The body of both draw_line entries, inlined into each: handed over in memory, the Screen's
// view was read back before its parts had been stored, a stall on every one of the bars'
// 1,282 lines a frame.
[[gnu::always_inline]] inline RowSpan draw_segment(const PixelView& target, float x1, float y1,
                                                   float x2, float y2, Colour colour) {
    const int column1 = round_coordinate(x1);
    const int row1 = round_coordinate(y1);
    const int column2 = round_coordinate(x2);
    const int row2 = round_coordinate(y2);
    if (column1 == column2 || row1 == row2) {
        return draw_straight(target, column1, row1, column2, row2, colour);
    }
    return draw_slanted(target, column1, row1, column2, row2, colour);
}

}  // namespace

RowSpan draw_line(PixelView target, float x1, float y1, float x2, float y2, Colour colour) {
    return draw_segment(target, x1, y1, x2, y2, colour);
}

RowSpan set_pixel(PixelView target, float x, float y, Colour colour) {
    const ClippedRect point =
        clip_rect(round_coordinate(x), round_coordinate(y), 1, 1, target.width, target.height);
    if (point.empty()) {
        return {};
    }
    target.row(point.row)[point.column] = colour;
    return {point.row, 1};
}

void draw_line(Screen& screen, float x1, float y1, float x2, float y2, Colour colour) {
    ScreenAccess access(screen);
    access.mark_rows(draw_segment(access.view(), x1, y1, x2, y2, colour));
}

void set_pixel(Screen& screen, float x, float y, Colour colour) {
    ScreenAccess access(screen);
    access.mark_rows(set_pixel(access.view(), x, y, colour));
}
