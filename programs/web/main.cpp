// scrolldemo in a web page: the demo's own run on the page's canvas, with its music.
// `?seed=N` seeds the noise with N instead of the clock; `&stop=F` ends the run after frame F,
// leaving that frame on the canvas. Both are for comparing the page with scrolldemo-frames.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "demo/run_demo.h"
#include "platform/web/page_screen.h"
#include "platform/web/page_sound.h"
#include "programs/shared/whole_number.h"

namespace {

// clang-format off
// The value of `name` in the page's address query, or null; the caller frees it.
EM_JS(char*, page_query_value, (const char* name), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value === null) {
        return 0;
    }
    const size = lengthBytesUTF8(value) + 1;
    const text = _malloc(size);
    stringToUTF8(value, text, size);
    return text;
});

EM_JS(void, page_frame_drawn, (double frame), {
    kurvolinoPage.frameDrawn(frame);
});

EM_JS(void, page_demo_ended, (), {
    kurvolinoPage.demoEnded();
});
// clang-format on

struct QueryValue {
    bool present = false;
    std::string text;
};

QueryValue query_value(const char* name) {
    const std::unique_ptr<char, decltype(&std::free)> value(page_query_value(name), &std::free);
    if (!value) {
        return {};
    }
    return QueryValue{true, value.get()};
}

// Reads `name` from the query into `number`; false, with a message, when it is there but no
// whole number in range (`wanted` says which).
template <typename Number>
bool read_query_number(const char* name, const char* wanted, std::optional<Number>& number) {
    const QueryValue value = query_value(name);
    if (!value.present) {
        return true;
    }
    number = parse_whole_number<Number>(value.text);
    if (!number) {
        std::fprintf(stderr, "%s: ?%s wants %s, not \"%s\"\n", demo_program_name, name, wanted,
                     value.text.c_str());
    }
    return number.has_value();
}

}  // namespace

int main() {
    std::optional<std::uint32_t> seed;
    std::optional<std::int64_t> stop_frame;
    if (!read_query_number("seed", "a whole number 0..4294967295", seed) ||
        !read_query_number("stop", "a frame number, 0 or more", stop_frame)) {
        return 2;
    }

    DemoHost host;
    host.set_caption = set_page_caption;
    host.open_screen = [] { return open_page_screen(demo_screen_width, demo_screen_height); };
    host.open_sound = open_page_sound;
    host.seed = seed;
    host.after_drawing = [&](std::int64_t frame, Screen&) {
        page_frame_drawn(static_cast<double>(frame));
        return !stop_frame || frame < *stop_frame;
    };
    const Result<> run = run_demo(host);
    page_demo_ended();
    if (!run) {
        std::fprintf(stderr, "%s: %s\n", demo_program_name, failure_text(run.failure()).c_str());
        return 1;
    }
    return 0;
}
