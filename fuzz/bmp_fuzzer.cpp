// Feeds arbitrary bytes to the BMP loader under AddressSanitizer and UndefinedBehaviorSanitizer:
// whatever the bytes, it must stay inside its input and the Screen, and finish.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/graphics/bmp.h"
#include "platform/graphics/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<Screen> screen = open_headless_screen(640, 480);
    const Result<> loaded = load_bmp_bytes(*screen, std::span<const unsigned char>(data, size));
    if (!loaded && loaded.failure().reason.empty()) {
        std::abort();  // a failure always says why
    }
    return 0;
}
