#pragma once

#include <string_view>

#include "platform/graphics/screen.h"

// The Screen on a web page: the page's canvas shows it one to one, its animation frames pace
// it at 60 frames a second (web/frame_pace.js) and the canvas's key events set its key states.
// The page's script (web/kurvolino.js) does the browser's side of each call. The web library also
// holds the page's sound (page_sound.h); it uses the graphics library's Screen, the sound library's
// seam and music file reader, and the browser through emscripten.

// The characters of a caption that the page's title keeps, as many as a window's.
inline constexpr int page_caption_characters = 127;

// Sets the page's title to the first page_caption_characters characters of `caption`.
void set_page_caption(std::string_view caption);

// Opens the Screen on the page's canvas, black. Its presenter, in every wait_retrace, paints the
// marked rows, waits for the animation frame that is to show the next frame and reads the key
// states, all keys up while the canvas lacks focus; when the Screen closes it paints the rows
// still marked, so the last frame stays on the canvas. Fails when the page has no canvas to draw
// on.
OpenedScreen open_page_screen(int width, int height);
