#pragma once

#include <SDL_events.h>

// F11 and Alt+Enter switch between the window and the desktop's full screen, at the same whole
// scale as a window opened full screen.

// True for a first press (not a repeat) of F11 or Alt+Enter.
bool toggles_fullscreen(const SDL_KeyboardEvent& key);

// Switches `window` to full screen, with no cursor, or back, with the cursor.
void toggle_fullscreen(SDL_Window* window);
