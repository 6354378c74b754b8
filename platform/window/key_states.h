#pragma once

#include <array>

#include "platform/graphics/screen.h"

struct SDL_Window;

// The key states the presentation thread hands the Screen each pass: read from SDL without the
// screen lock, stored under it.

using KeysDown = std::array<bool, Screen::key_count>;  // by PC set-1 scan code

// Which keys are down for `window`. While it lacks input focus every key reads as up:
// synthetic key events reach SDL's key state even then.
KeysDown read_keys_down(SDL_Window* window);

void store_keys_down(ScreenAccess& access, const KeysDown& keys_down);
