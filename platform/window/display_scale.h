#pragma once

// The display's own scale factor as a whole scale: on Windows its DPI over 96, halves up (so
// 125 % gives 1, 150 % gives 2); under Wayland its output's whole scale; 1 where the system has
// no such factor. At least 1.
int display_scale_factor(int display_index);

// How many of the display's pixels a unit of a window's size spans on a side: under Wayland,
// whose windows are sized in the compositor's logical units, the output's whole scale; 1
// elsewhere, where windows are sized in pixels.
int display_pixels_per_unit(int display_index);
