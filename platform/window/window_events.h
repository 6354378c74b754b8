#pragma once

#include "platform/window/window_creation.h"

// Handles the events waiting for the window, without the screen lock: it needs none. Close
// requests (the close button, the system menu's Close, Alt+F4) go unanswered: they never close
// the window. A window uncovered or resized, by a toggle or by the window manager, is marked to
// be shown again whole, from the Screen, by the next pass. A compositor found gone ends the
// program (wayland_window.h). A screen saver's window ends the program with status 0 once the
// user is back (window.h): a key, a button, the wheel or a real move of the pointer.
void handle_events(ShownWindow& shown);

// Whether the pointer, moved by `dx`, `dy` pixels since a screen saver's window opened, has
// moved for real: more than 4 pixels in any direction, diagonals too.
bool pointer_moved_beyond_slack(int dx, int dy);
