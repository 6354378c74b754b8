#include "platform/window/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/display_lost.h"

namespace {

struct XlibFunctions {
    decltype(&XQueryExtension) query_extension = nullptr;
    decltype(&XSetErrorHandler) set_error_handler = nullptr;
    decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XDefaultRootWindow) default_root_window = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    decltype(&XSelectInput) select_input = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
};

template <typename Function>
void find_function(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(SDL_LoadFunction(library, name));
}

// Found once, in the library that SDL has already loaded; it stays loaded.
const XlibFunctions& xlib() {
    static const XlibFunctions functions = [] {
        XlibFunctions found;
        if (void* library = SDL_LoadObject("libX11.so.6")) {
            find_function(library, "XQueryExtension", found.query_extension);
            find_function(library, "XSetErrorHandler", found.set_error_handler);
            find_function(library, "XSetIOErrorHandler", found.set_io_error_handler);
            find_function(library, "XOpenDisplay", found.open_display);
            find_function(library, "XDefaultRootWindow", found.default_root_window);
            find_function(library, "XCloseDisplay", found.close_display);
            find_function(library, "XSelectInput", found.select_input);
            find_function(library, "XSync", found.sync);
            find_function(library, "XGetWindowAttributes", found.get_window_attributes);
        }
        return found;
    }();
    return functions;
}

struct X11Window {
    Display* display = nullptr;  // null where the SDL window is no X11 window
    Window window = 0;
};

X11Window x11_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return {};
    }
    return {info.info.x11.display, info.info.x11.window};
}

bool offers_extension(Display* display, const char* name) {
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    return xlib().query_extension(display, name, &opcode, &first_event, &first_error) != 0;
}

std::atomic<Window> watched_window{0};  // 0: none
std::atomic<XErrorHandler> previous_error_handler{nullptr};
// The watched window is a screen saver host's: its end is the program's normal end.
std::atomic<bool> watched_window_is_hosts{false};
// While a host's window is being adopted, its absence is noted here instead of ending the
// program.
std::atomic<bool> adopting_host_window{false};
std::atomic<bool> host_window_missing{false};

// Xlib's error handler: ends the program when the watched window is gone, and passes every
// other error on to the handler it replaced.
int report_destroyed_window(Display* display, XErrorEvent* error) {
    const Window watched = watched_window.load();
    const bool window_gone = watched != 0 && error->resourceid == watched &&
                             (error->error_code == BadWindow || error->error_code == BadDrawable);
    if (!window_gone) {
        const XErrorHandler previous = previous_error_handler.load();
        return previous != nullptr ? previous(display, error) : 0;
    }
    if (adopting_host_window) {
        host_window_missing = true;
        return 0;
    }
    if (watched_window_is_hosts) {
        std::_Exit(0);  // the host took its window away: the display mode is over
    }
    std::fprintf(stderr, "%s: the window is gone: another X client destroyed it\n",
                 program_invocation_short_name);
    // At once, without the exit handlers: the demo's thread is still drawing, and running
    // the handlers would destroy what it draws with beneath it.
    std::_Exit(1);
}

// Xlib's handler for a lost connection to the display, in place of its own report and the exit
// that follows it.
int report_lost_display(Display*) {
    end_program_display_lost();
}

// Watches `window` with the handlers above; false where Xlib's functions were not found.
bool watch_window(Window window) {
    if (xlib().set_error_handler == nullptr) {
        return false;
    }
    watched_window = window;
    // SDL's own handler stays behind this one for every other error.
    const XErrorHandler previous = xlib().set_error_handler(report_destroyed_window);
    if (previous != report_destroyed_window) {
        previous_error_handler = previous;
    }
    if (xlib().set_io_error_handler != nullptr) {
        xlib().set_io_error_handler(report_lost_display);
    }
    return true;
}

// The root window of the display in DISPLAY, through a connection of its own; 0 where that
// cannot be opened.
Window root_window() {
    if (xlib().open_display == nullptr || xlib().default_root_window == nullptr ||
        xlib().close_display == nullptr) {
        return 0;
    }
    Display* display = xlib().open_display(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const Window root = xlib().default_root_window(display);
    xlib().close_display(display);
    return root;
}

std::string window_name(Window window) {
    char number[32];
    std::snprintf(number, sizeof number, "0x%lx", window);
    return std::string("the X window ") + number;
}

}  // namespace

bool opengl_is_software_only(SDL_Window* window) {
    const X11Window x11 = x11_window_of(window);
    if (x11.display == nullptr || xlib().query_extension == nullptr) {
        return false;
    }
    // Without direct rendering Mesa draws every frame on the CPU; NVIDIA's driver brings a
    // GLX of its own instead.
    return !offers_extension(x11.display, "DRI3") && !offers_extension(x11.display, "DRI2") &&
           !offers_extension(x11.display, "NV-GLX");
}

void end_program_when_gone(SDL_Window* window) {
    if (window == nullptr) {
        watched_window = 0;
        watched_window_is_hosts = false;
        return;
    }
    const X11Window x11 = x11_window_of(window);
    if (x11.display != nullptr) {
        watch_window(x11.window);
    }
}

// Why nothing can be drawn into the host's `window`, shown through `display`; empty where it
// can be. Any error about the window meanwhile is noted as its absence.
std::string undrawable_reason(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (xlib().get_window_attributes(display, window, &attributes) == 0) {
        return "no such window";
    }
    // Only input goes to such a window; drawing into it is an error of the X server's.
    return attributes.c_class == InputOnly ? "it is an input-only window" : "";
}

Result<SDL_Window*> adopt_host_window(std::uint32_t id) {
    const Window window = id != 0 ? id : root_window();
    if (window == 0) {
        return Failure{"draw into", "the root window", "the X display could not be opened"};
    }
    if (xlib().select_input == nullptr || xlib().sync == nullptr ||
        xlib().get_window_attributes == nullptr) {
        return Failure{"draw into", window_name(window), "Xlib is not loaded"};
    }
    host_window_missing = false;
    adopting_host_window = true;
    watched_window_is_hosts = watch_window(window);
    SDL_Window* adopted =
        SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(window)));
    const X11Window x11 = adopted != nullptr ? x11_window_of(adopted) : X11Window{};
    std::string reason = adopted == nullptr ? SDL_GetError() : "it is no X11 window";
    if (x11.display != nullptr) {
        // Its size and exposures only: the host owns the keyboard and the pointer.
        xlib().select_input(x11.display, window, StructureNotifyMask | ExposureMask);
        xlib().sync(x11.display, False);
        reason = undrawable_reason(x11.display, window);
    }
    if (host_window_missing) {
        reason = "no such window";
    }
    if (reason.empty()) {
        adopting_host_window = false;
        return adopted;
    }
    // Still adopting: SDL's requests about the missing window, as it destroys its own, must
    // not end the program.
    if (adopted != nullptr) {
        SDL_DestroyWindow(adopted);
    }
    end_program_when_gone(nullptr);
    adopting_host_window = false;
    return Failure{"draw into", window_name(window), reason};
}
