/*
 * Drains SDL's event queue and turns each event that matters into a redraw mark, a refit, a
 * full-screen toggle or the program's end; nothing is drawn here.
 */
#include "platform/window/window_events.h"

#include <SDL.h>

#include "platform/window/fullscreen_toggle.h"
#include "platform/window/wayland_window.h"

namespace {

bool user_is_back(const ShownWindow& shown, const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN ||
        event.type == SDL_MOUSEWHEEL) {
        return true;
    }
    if (event.type != SDL_MOUSEMOTION) {
        return false;
    }
    int x = 0;
    int y = 0;
    // Desktop coordinates, as pointer_x and pointer_y were taken at creation; the event's own are
    // relative to the window.
    SDL_GetGlobalMouseState(&x, &y);
    return pointer_moved_beyond_slack(x - shown.pointer_x, y - shown.pointer_y);
}

}  // namespace

bool pointer_moved_beyond_slack(int dx, int dy) {
    // How far the pointer may drift, a nudged desk or a shaky mouse, in any direction.
    constexpr long long slack_pixels = 4;
    // Widened before squaring, since an int square overflows from 46341 on.
    const long long x = dx;
    const long long y = dy;
    // Compared squared, without a root: (4, 0) gives 16 and stays within the slack, (3, 3) gives
    // 18 and exceeds it.
    return x * x + y * y > slack_pixels * slack_pixels;
}

void handle_events(ShownWindow& shown) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (shown.ends_on_input && user_is_back(shown, event)) {
            std::_Exit(0);  // the screen saver's normal end
        }
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            shown.whole_window_due = true;
        } else if (event.type == SDL_WINDOWEVENT &&
                   event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
            follow_display_scale(shown);
        } else if (event.type == SDL_KEYDOWN && toggles_fullscreen(event.key)) {
            toggle_fullscreen(shown.window);
        }
    }
    // Runs on every call, even when no event was waiting.
    end_program_if_compositor_gone(shown.window);
}
