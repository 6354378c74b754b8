/*
 * Recognises the full-screen keys and switches by the window's current SDL flags, keeping no state
 * here.
 */
#include "platform/window/fullscreen_toggle.h"

#include <SDL.h>

bool toggles_fullscreen(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    return key.repeat == 0 && (code == SDLK_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0));
}

void toggle_fullscreen(SDL_Window* window) {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also recognises the mode set
    // below.
    const bool leaving = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(leaving ? SDL_ENABLE : SDL_DISABLE);
}
