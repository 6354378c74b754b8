#include "platform/window/window_events.h"

#include <SDL.h>

#include "platform/window/fullscreen_toggle.h"
#include "platform/window/wayland_window.h"

void handle_events(ShownWindow& shown) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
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
    end_program_if_compositor_gone(shown.window);
}
