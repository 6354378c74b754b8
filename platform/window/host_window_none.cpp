#include "platform/window/x11_window.h"

// For builds that draw into no host's window: neither an X11 one nor a Windows preview.

Result<SDL_Window*> adopt_host_window(std::uint32_t) {
    return Failure{"draw into", "a screen saver's window", "this build draws into no X11 window"};
}
