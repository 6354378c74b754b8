/*
 * Checks that drawing through a PixelView gives the same result as drawing on a Screen, and that
 * it keeps to the view's own area. A drawing call on a view returns the span of rows it changed,
 * whereas a Screen records marks; the first test turns the span into a list of rows to compare the
 * two. The second test draws into a window within a larger buffer and examines each pixel of that
 * buffer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "platform/graphics/draw.h"
#include "platform/graphics/image.h"
#include "platform/graphics/pixel_view.h"
#include "platform/graphics/screen.h"
#include "tests/support/screen_snapshot.h"

namespace {

// The coordinates in the case table are chosen for this size; with another width or height they
// would no longer cross the edges their descriptions name.
constexpr int width = 40;
constexpr int height = 24;

// A span with no rows gives an empty list, matching a Screen without marks. Text at y 12.5 starts
// at row 13 and is cut at 23, so its span of 11 rows becomes 13 to 23.
std::vector<int> rows_of(RowSpan span) {
    std::vector<int> rows;
    for (int row = span.first_row; row < span.first_row + span.row_count; ++row) {
        rows.push_back(row);
    }
    return rows;
}

// Each operation once on a noisy Screen and once on the view of an Image holding the same
// pixels: one clip and rounding rule for both, and the Screen marks exactly the rows that the
// view reports. The cases lie inside, across each edge and wholly outside.
TEST(PixelView, ScreenAndImageDrawAlike) {
    const auto stamp = image_create(3, 17, 0x00A0B0C0);
    for (int row = 0; row < 17; ++row) {
        // The middle column gets a different colour in each row, for instance 0x0050A0F0 in row 5,
        // so copying from the wrong source row or column changes the result.
        stamp->row(row)[1] = 0x00102030u * static_cast<Colour>(row);
    }
    using OnScreen = std::function<void(Screen&)>;
    using OnView = std::function<RowSpan(PixelView)>;
    // The two calls of an entry must keep identical arguments, or the comparison means nothing.
    // Lambdas that use the stamp capture it by reference, which holds because it is declared
    // before the table and outlives it.
    const struct {
        const char* what;
        OnScreen on_screen;
        OnView on_view;
    } cases[] = {
        {"text across the left and bottom edges",
         [](Screen& s) { draw_text(s, -3.5f, 12.5f, "Kurvolino", 0x80FFEEDD); },
         [](PixelView v) { return draw_text(v, -3.5f, 12.5f, "Kurvolino", 0x80FFEEDD); }},
        {"text wholly above", [](Screen& s) { draw_text(s, 0, -16, "A", 0x00FFFFFF); },
         [](PixelView v) { return draw_text(v, 0, -16, "A", 0x00FFFFFF); }},
        {"blended stamp across the top",
         [&](Screen& s) { put_image(s, 10, -6.5f, *stamp, 0, 0, 2, 16, PutMode::blend, 75); },
         [&](PixelView v) {
             return put_image(v, 10, -6.5f, stamp->view(), 0, 0, 2, 16, PutMode::blend, 75);
         }},
        {"blended stamp at the right edge, with no fourth pixel",
         [&](Screen& s) { put_image(s, 37, 3, *stamp, 0, 0, 2, 16, PutMode::blend, 10); },
         [&](PixelView v) {
             return put_image(v, 37, 3, stamp->view(), 0, 0, 2, 16, PutMode::blend, 10);
         }},
        {"copied stamp across the bottom right corner",
         [&](Screen& s) { put_image(s, 38.5f, 20, *stamp, 0, 0, 2, 16, PutMode::copy); },
         [&](PixelView v) {
             return put_image(v, 38.5f, 20, stamp->view(), 0, 0, 2, 16, PutMode::copy);
         }},
        {"slanted line leaving through the bottom",
         [](Screen& s) { draw_line(s, 2, 5, 30, 40, 0x00FF0000); },
         [](PixelView v) { return draw_line(v, 2, 5, 30, 40, 0x00FF0000); }},
        {"vertical line past the bottom", [](Screen& s) { draw_line(s, 5, 18, 5, 30, 0x0000FF00); },
         [](PixelView v) { return draw_line(v, 5, 18, 5, 30, 0x0000FF00); }},
        {"pixel on a half", [](Screen& s) { set_pixel(s, 2.5f, -0.4f, 0xFF0000FF); },
         [](PixelView v) { return set_pixel(v, 2.5f, -0.4f, 0xFF0000FF); }},
        {"pixel outside", [](Screen& s) { set_pixel(s, 40, 3, 0x00FFFFFF); },
         [](PixelView v) { return set_pixel(v, 40, 3, 0x00FFFFFF); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open_headless_screen(width, height);
        std::mt19937 noise(3);
        fill_with_noise(*screen, noise);
        auto image = image_create(width, height, 0);
        // This copy has to be taken before anything is drawn. Blending mixes in the pixels already
        // there, so both targets need the same starting noise.
        image->pixels = copy_screen_pixels(*screen);

        c.on_screen(*screen);
        const RowSpan changed = c.on_view(image->view());

        const ScreenSnapshot drawn = snapshot(*screen);
        // The Screen's own marks are passed as the expected ones, so this line compares pixels
        // alone; the next line compares the marks with the span from the view.
        EXPECT_EQ(describe_difference(drawn, {image->pixels, drawn.marked_rows}, width), "");
        EXPECT_EQ(drawn.marked_rows, rows_of(changed));
    }
}

// A view whose stride is wider than its width: rows lie apart, and nothing between them or
// beyond the view is touched.
TEST(PixelView, DrawingStaysInsideAViewOfPartOfABuffer) {
    // The stride is twice the view's width, so code that stepped from row to row by width would
    // land in the wrong place.
    constexpr int stride = 16;
    std::vector<Colour> buffer(stride * 10, 0x00777777);
    // The view starts one row down and two columns in, at index 18, and covers rows 1 to 6 and
    // columns 2 to 9 of the buffer.
    const PixelView view{buffer.data() + stride + 2, 8, 6, stride};
    // All four ends lie outside the view but mostly near enough to fall within the buffer, so a
    // missing clip would colour pixels around it.
    draw_line(view, -5, 2, 20, 2, 0x00FFFFFF);
    draw_line(view, 3, -5, 3, 20, 0x00FFFFFF);
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < stride; ++column) {
            const bool inside = row >= 1 && row < 7 && column >= 2 && column < 10;
            // View coordinates are offset by the window's corner: the horizontal line at view row
            // 2 is buffer row 3, and the vertical one at view column 3 is buffer column 5.
            const bool on_a_line = inside && (row == 3 || column == 5);
            EXPECT_EQ(buffer[static_cast<std::size_t>(row * stride + column)],
                      on_a_line ? 0x00FFFFFFu : 0x00777777u)
                << column << "," << row;
        }
    }
}

}  // namespace
