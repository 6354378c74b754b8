#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/x11_window.h"

// The screen saver's preview on Windows: the host's window (the settings dialog's little
// monitor) belongs to another process; SDL draws into it through its device context, as into
// an X11 host's window, and takes no input from it.

namespace {

constexpr DWORD host_check_interval_ms = 100;

// The dialog destroys its preview window when it closes or shows another screen saver: the
// program ends with it, as a display mode whose window is gone.
void end_program_with(HWND host) {
    std::thread([host] {
        while (IsWindow(host)) {
            Sleep(host_check_interval_ms);
        }
        std::_Exit(0);
    }).detach();
}

}  // namespace

Result<SDL_Window*> adopt_host_window(std::uint32_t id) {
    const HWND host = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
    const std::string name = "the window " + std::to_string(id);
    if (id == 0 || !IsWindow(host)) {
        return Failure{"draw into", name, "no such window"};
    }
    SDL_Window* adopted = SDL_CreateWindowFrom(host);
    if (adopted == nullptr) {
        return Failure{"draw into", name, SDL_GetError()};
    }
    end_program_with(host);
    return adopted;
}
