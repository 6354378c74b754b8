/*
 * Joins the Screen to the browser through small JavaScript functions that share the program's
 * memory. At each retrace the presenter converts the marked rows into its own RGBA buffer, gives
 * the page a pointer into it, suspends until the page's next frame and then copies the key states
 * back. Opening the canvas comes first, because all later painting goes to it.
 */
#include "platform/web/page_screen.h"

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// clang-format off
// Counts characters, not UTF-8 bytes, so that none is cut in two.
EM_JS(void, page_set_title, (const char* title, int characters), {
    document.title = Array.from(UTF8ToString(title)).slice(0, characters).join("");
});

EM_JS(bool, page_open_canvas, (int width, int height), {
    return kurvolinoPage.openCanvas(width, height);
});

// The view lies directly on the program's heap and is made anew in each call, since growing the
// heap replaces HEAPU8.buffer.
EM_JS(void, page_paint_rows, (const std::uint8_t* rgba, int width, int first_row, int row_count), {
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * row_count * 4);
    kurvolinoPage.paintRows(pixels, width, first_row, row_count);
});

// Suspends the C++ caller until the promise settles, leaving the browser free to run meanwhile.
EM_ASYNC_JS(void, page_next_frame, (), {
    await kurvolinoPage.nextFrame();
});

// The subarray caps the copy at `count` bytes, so it cannot run past `states`; a shorter source
// leaves the remaining entries as they were.
EM_JS(void, page_read_keys, (std::uint8_t* states, int count), {
    HEAPU8.set(kurvolinoPage.keysDown().subarray(0, count), states);
});
// clang-format on

// Shows the Screen on the page's canvas and paces the demo at the page's 60 frames a second.
class PagePresenter : public ScreenPresenter {
public:
    explicit PagePresenter(Screen& screen)
        : screen_(screen), rgba_(static_cast<std::size_t>(screen.width()) * screen.height() * 4) {}

    ~PagePresenter() override { paint_marked_rows(); }

    void wait_retrace() override {
        paint_marked_rows();
        page_next_frame();
        // Read after the wait, so the next frame is drawn from the newest key states.
        read_keys();
    }

private:
    // Each run of marked rows goes to the canvas in one piece, as RGBA with full alpha.
    void paint_marked_rows() {
        ScreenAccess access(screen_);
        const int width = access.width();
        access.for_each_marked_run([&](int first_row, int row_count) {
            for (int row = first_row; row < first_row + row_count; ++row) {
                convert_row(access.row(row), width, row);
            }
            // Rows lie back to back in the buffer, so the first row's address serves for the whole
            // run.
            page_paint_rows(rgba_data(first_row), width, first_row, row_count);
        });
        access.clear_marks();
    }

    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x336699 becomes the
    // bytes 51, 102, 153, 255.
    void convert_row(const Colour* colours, int width, int row) {
        std::uint8_t* out = rgba_data(row);
        for (int column = 0; column < width; ++column) {
            const Colour colour = colours[column];
            out[0] = static_cast<std::uint8_t>(colour >> 16);
            out[1] = static_cast<std::uint8_t>(colour >> 8);
            out[2] = static_cast<std::uint8_t>(colour);
            out[3] = 255;
            out += 4;
        }
    }

    std::uint8_t* rgba_data(int row) {
        return rgba_.data() + static_cast<std::size_t>(row) * screen_.width() * 4;
    }

    void read_keys() {
        std::uint8_t states[Screen::key_count] = {};
        page_read_keys(states, Screen::key_count);
        ScreenAccess access(screen_);
        for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
            access.set_key_down(scan_code, states[scan_code] != 0);
        }
    }

    Screen& screen_;
    std::vector<std::uint8_t> rgba_;  // the canvas's copy of the Screen, 4 bytes a pixel
};

}  // namespace

void set_page_caption(std::string_view caption) {
    // The copy supplies the terminating zero that UTF8ToString looks for and a string_view may
    // lack.
    page_set_title(std::string(caption).c_str(), page_caption_characters);
}

OpenedScreen open_page_screen(int width, int height) {
    if (!page_open_canvas(width, height)) {
        const std::string screen_size = std::to_string(width) + "x" + std::to_string(height);
        return OpenedScreen{
            Failure{"open", "the " + screen_size + " Screen", "the page has no canvas to draw on"}};
    }
    // The presenter keeps a reference to the Screen, which stays valid on return because only the
    // owning pointer moves.
    auto screen = std::make_unique<Screen>(width, height);
    screen->attach_presenter(std::make_unique<PagePresenter>(*screen));
    return screen;
}
