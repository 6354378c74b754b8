// preview_host: an 800x600 window at the top left, without a frame, titled "preview host", for
// Kurvolino.scr /p to draw into as into the screen saver settings dialog's preview. Prints its
// handle in decimal, destroys it at the first line on standard input and ends at the input's
// end, so that the screen saver can only have ended because the window went away. With
// "desktop", prints the desktop window's handle instead and ends.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr wchar_t host_class_name[] = L"PreviewHost";
constexpr int host_width = 800;
constexpr int host_height = 600;

LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "desktop") == 0) {
        std::printf("%llu\n", static_cast<unsigned long long>(
                                  reinterpret_cast<std::uintptr_t>(GetDesktopWindow())));
        return 0;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW host_class{};
    host_class.lpfnWndProc = host_procedure;
    host_class.hInstance = instance;
    host_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    host_class.lpszClassName = host_class_name;
    const HWND host =
        RegisterClassW(&host_class) != 0
            ? CreateWindowExW(0, host_class_name, L"preview host", WS_POPUP | WS_VISIBLE, 0, 0,
                              host_width, host_height, nullptr, nullptr, instance, nullptr)
            : nullptr;
    if (host == nullptr) {
        return 3;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(host)));
    std::fflush(stdout);
    std::thread closer([host] {
        char line[16];
        if (std::fgets(line, sizeof line, stdin) != nullptr) {
            PostMessageW(host, WM_CLOSE, 0, 0);
        }
    });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    closer.join();
    while (std::getchar() != EOF) {
    }
    return 0;
}
