// The least a presenter of a 640x480 picture can cost, for tools/bench-window.sh to measure the
// demo against: a buffer that changes every frame, 60 frames a second, shown through the
// window's surface, each pixel a scale x scale block made by widening each row once and copying
// it down. No drawing, no music, no second thread.
//
//   floor_presenter [--scale=N | --fullscreen | --root]
//
// --scale=N (default 1): a window N times the picture's size. --fullscreen: a window over the
// whole display. --root: drawn into the X display's root window. The last two show the picture
// at the largest whole scale that fits, centred on black. Escape or closing the window ends it.

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int picture_width = 640;
constexpr int picture_height = 480;
constexpr Uint32 frames_per_second = 60;

enum class Mode { window, fullscreen, root };

struct Options {
    Mode mode = Mode::window;
    int scale = 1;
};

bool read_options(int argc, char** argv, Options& options) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--fullscreen") {
            options.mode = Mode::fullscreen;
        } else if (argument == "--root") {
            options.mode = Mode::root;
        } else if (argument.starts_with("--scale=")) {
            options.scale = std::atoi(argv[index] + 8);
            if (options.scale < 1 || options.scale > 8) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

SDL_Window* open_window(const Options& options) {
    if (options.mode == Mode::root) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return nullptr;
        }
        const auto root = static_cast<std::uintptr_t>(DefaultRootWindow(display));
        XCloseDisplay(display);
        return SDL_CreateWindowFrom(reinterpret_cast<const void*>(root));
    }
    const Uint32 flags =
        SDL_WINDOW_SHOWN | (options.mode == Mode::fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    return SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            picture_width * options.scale, picture_height * options.scale, flags);
}

// Every pixel of the picture changes from one frame to the next.
void change_picture(std::vector<Uint32>& picture, Uint32 frame) {
    for (int row = 0; row < picture_height; ++row) {
        Uint32* pixels = picture.data() + static_cast<std::size_t>(row) * picture_width;
        std::fill_n(pixels, picture_width, (frame + static_cast<Uint32>(row)) * 0x010203U);
    }
}

// The picture onto the surface at `scale`, its top left corner at (left, top).
void show_picture(const std::vector<Uint32>& picture, SDL_Surface* surface, int scale, int left,
                  int top) {
    const int row_bytes = picture_width * scale * 4;
    for (int row = 0; row < picture_height; ++row) {
        const Uint32* source = picture.data() + static_cast<std::size_t>(row) * picture_width;
        auto* first = static_cast<Uint8*>(surface->pixels) +
                      static_cast<std::ptrdiff_t>(top + row * scale) * surface->pitch + left * 4;
        if (scale == 1) {
            std::memcpy(first, source, row_bytes);
            continue;
        }
        auto* wide = reinterpret_cast<Uint32*>(first);
        for (int column = 0; column < picture_width; ++column) {
            for (int copy = 0; copy < scale; ++copy) {
                *wide++ = source[column];
            }
        }
        for (int copy = 1; copy < scale; ++copy) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(copy) * surface->pitch, first,
                        row_bytes);
        }
    }
}

bool asked_to_end() {
    SDL_Event event;
    bool end = false;
    while (SDL_PollEvent(&event) != 0) {
        end = end || event.type == SDL_QUIT ||
              (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
    }
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!read_options(argc, argv, options)) {
        std::fputs("usage: floor_presenter [--scale=1..8 | --fullscreen | --root]\n", stderr);
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor_presenter: cannot start SDL video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = open_window(options);
    if (window == nullptr) {
        std::fprintf(stderr, "floor_presenter: cannot open the window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    std::vector<Uint32> picture(static_cast<std::size_t>(picture_width) * picture_height);
    const Uint32 started = SDL_GetTicks();
    for (Uint32 frame = 0; !asked_to_end(); ++frame) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) {
            break;
        }
        const int scale =
            std::max(1, std::min(surface->w / picture_width, surface->h / picture_height));
        const SDL_Rect shown{std::max(0, (surface->w - picture_width * scale) / 2),
                             std::max(0, (surface->h - picture_height * scale) / 2),
                             std::min(surface->w, picture_width * scale),
                             std::min(surface->h, picture_height * scale)};
        change_picture(picture, frame);
        if (shown.w == picture_width * scale && shown.h == picture_height * scale) {
            show_picture(picture, surface, scale, shown.x, shown.y);
        }
        SDL_UpdateWindowSurfaceRects(window, &shown, 1);
        const Uint32 due = started + (frame + 1) * 1000 / frames_per_second;
        const Uint32 now = SDL_GetTicks();
        if (due > now) {
            SDL_Delay(due - now);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
