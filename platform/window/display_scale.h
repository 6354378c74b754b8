#pragma once

// The display's own scale factor as a whole scale: on Windows its DPI over 96, halves up (so
// 125 % gives 1, 150 % gives 2); 1 where the system has no such factor. At least 1.
int display_scale_factor(int display_index);
