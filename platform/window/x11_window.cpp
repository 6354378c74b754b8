#include "platform/window/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/window/display_lost.h"

namespace {

struct XlibFunctions {
    decltype(&XQueryExtension) query_extension = nullptr;
    decltype(&XSetErrorHandler) set_error_handler = nullptr;
    decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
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
        return;
    }
    const X11Window x11 = x11_window_of(window);
    if (x11.display == nullptr || xlib().set_error_handler == nullptr) {
        return;
    }
    watched_window = x11.window;
    // SDL's own handler stays behind this one for every other error.
    const XErrorHandler previous = xlib().set_error_handler(report_destroyed_window);
    if (previous != report_destroyed_window) {
        previous_error_handler = previous;
    }
    if (xlib().set_io_error_handler != nullptr) {
        xlib().set_io_error_handler(report_lost_display);
    }
}
