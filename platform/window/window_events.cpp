/*
 * Drains SDL's event queue: a screen saver's window is first tested for the user's return, which
 * ends the program; otherwise an event may mark a whole redraw, refit the scale or toggle full
 * screen.
 */
#include "platform/window/window_events.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/window/fullscreen_toggle.h"
#include "platform/window/wayland_window.h"

namespace {

// How far the pointer may drift, a nudged desk or a shaky mouse, before a screen saver ends.
constexpr int pointer_slack_pixels = 4;

bool user_is_back(const ShownWindow& shown, const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN) {
        return true;
    }
    if (event.type != SDL_MOUSEMOTION) {
        return false;
    }
    // Measured from where the pointer was at opening, not from the last event, so slow drift adds
    // up: from x = 100, 104 is still rest, 105 ends the program.
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return std::abs(x - shown.pointer_x) > pointer_slack_pixels ||
           std::abs(y - shown.pointer_y) > pointer_slack_pixels;
}

}  // namespace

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
    // Outside the loop, so it runs even when no event waited.
    end_program_if_compositor_gone(shown.window);
}
