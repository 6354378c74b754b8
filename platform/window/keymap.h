#pragma once

#include <SDL_scancode.h>

// The key that sends PC set-1 scan code `scan_code` (the code without the E0 prefix), in SDL's
// terms; SDL_SCANCODE_UNKNOWN for codes outside 0..127 and codes that no key sends.
SDL_Scancode sdl_scancode_of_set1(int scan_code);
