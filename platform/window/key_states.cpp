/*
 * Turns SDL's key array, indexed by SDL scancode, into one indexed by set-1 code, then copies that
 * into the Screen.
 */
#include "platform/window/key_states.h"

#include <SDL.h>

#include "platform/window/keymap.h"

KeysDown read_keys_down(SDL_Window* window) {
    const bool focused = (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    const Uint8* sdl_keys = SDL_GetKeyboardState(nullptr);
    KeysDown keys_down{};
    for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
        const SDL_Scancode key = sdl_scancode_of_set1(scan_code);
        // A code without a key reads as up rather than looking up SDL's entry for the unknown key.
        keys_down[scan_code] = focused && key != SDL_SCANCODE_UNKNOWN && sdl_keys[key] != 0;
    }
    return keys_down;
}

void store_keys_down(ScreenAccess& access, const KeysDown& keys_down) {
    for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
        // Up keys are stored too, which releases those held before.
        access.set_key_down(scan_code, keys_down[scan_code]);
    }
}
