#include <windows.h>

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/window/x11_window.h"

// The screen saver's preview on Windows: the host's window (the settings dialog's little
// monitor) belongs to another process, so the Screen is drawn into a child window of ours that
// fills it, which SDL may take over as it likes.

namespace {

constexpr wchar_t preview_class_name[] = L"KurvolinoPreview";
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

bool register_preview_class(HINSTANCE instance) {
    WNDCLASSW preview_class{};
    preview_class.lpfnWndProc = DefWindowProcW;
    preview_class.hInstance = instance;
    preview_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    preview_class.lpszClassName = preview_class_name;
    return RegisterClassW(&preview_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Result<SDL_Window*> adopt_host_window(std::uint32_t id) {
    const HWND host = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
    const std::string name = "the window " + std::to_string(id);
    RECT area;
    if (id == 0 || !IsWindow(host) || !GetClientRect(host, &area)) {
        return Failure{"draw into", name, "no such window"};
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const HWND preview =
        register_preview_class(instance)
            ? CreateWindowExW(0, preview_class_name, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right,
                              area.bottom, host, nullptr, instance, nullptr)
            : nullptr;
    if (preview == nullptr) {
        return Failure{"draw into", name, "no window could be made inside it"};
    }
    SDL_Window* adopted = SDL_CreateWindowFrom(preview);
    if (adopted == nullptr) {
        const std::string reason = SDL_GetError();
        DestroyWindow(preview);
        return Failure{"draw into", name, reason};
    }
    end_program_with(host);
    return adopted;
}
