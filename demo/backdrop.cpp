/*
 * Writes random green pixels straight to the Screen and, as a separate step, hands the picture's
 * loading and its errors to load_bmp.
 */
#include "demo/backdrop.h"

#include "platform/graphics/graphics.h"

void draw_noise_field(Screen& screen) {
    // Swapping the loops would give each pixel a different random value; dropping the last column
    // would shift every later draw.
    for (int column = 0; column <= last_noise_column; ++column) {
        for (int row = first_noise_row; row <= last_noise_row; ++row) {
            // A draw of 0.5 gives 127.5, which rounds to the even 128.
            const int green = round_half_even(next_random() * 255.0);
            set_pixel(screen, static_cast<float>(column), static_cast<float>(row),
                      make_colour(0, green, 0));
        }
    }
}

Result<> draw_picture(Screen& screen) {
    return load_bmp(screen, picture_file_name);
}
