#include <cstdio>

#include "demo/run_demo.h"
#include "platform/window.h"

int main() {
    set_caption("Kurvolino");

    DemoHost host;
    host.open_screen = [] { return open_screen(640, 480, 32); };
    const DemoEnd end = run_demo(host);
    if (!end.screen_opened) {
        std::fprintf(stderr, "scrolldemo: cannot open a 640x480 window: %s\n",
                     end.screen_error.c_str());
        return 1;
    }
    return 0;
}
