// A window made as a screen saver host makes one, for the screen saver checks to hand the demo:
// WIDTH x HEIGHT, black, mapped at the top left of the screen and, like a screen saver's, out
// of the window manager's hands (override-redirect), so that it stays there whole, where a
// screenshot can read it. Its number goes to standard output in 0x hex, and it stays until the
// process is ended; the checks resize and destroy it from outside (xdotool windowsize,
// windowclose). With "input-only" the window is one that takes input and shows nothing, which
// no program can draw into.
//
//   host_window WIDTH HEIGHT [input-only]

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool input_only = argc == 4 && std::strcmp(argv[3], "input-only") == 0;
    if (argc != 3 && !input_only) {
        std::fprintf(stderr, "usage: host_window WIDTH HEIGHT [input-only]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "host_window: cannot open the display\n");
        return 1;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.override_redirect = True;
    // An input-only window has no background to set.
    const Window window = XCreateWindow(
        display, DefaultRootWindow(display), 0, 0, width, height, 0,
        input_only ? 0 : CopyFromParent, input_only ? InputOnly : InputOutput, CopyFromParent,
        input_only ? CWOverrideRedirect : CWBackPixel | CWOverrideRedirect, &attributes);
    XStoreName(display, window, "host window");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
