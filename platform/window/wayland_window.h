#pragma once

struct SDL_Window;

// What the window needs of the Wayland compositor beneath SDL; off Wayland it has no effect.
// The build takes wayland_window.cpp where SDL may show windows through Wayland,
// wayland_window_none.cpp elsewhere.

// Where `window` is shown by a Wayland compositor whose connection has failed (the compositor
// ended or dropped the program), ends the program as end_program_display_lost does. SDL reads
// the connection as it pumps its events, and finds it failed there, but only posts a quit
// request, which the window never answers; so this is asked after every pump.
void end_program_if_compositor_gone(SDL_Window* window);
