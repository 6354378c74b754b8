// Composes the demo's music and writes it as an XM tracker module. Every sample is
// synthesised here and every note is written out in tools/music/score.cpp; the same build
// always writes the same bytes.
//
// Usage: make_music <output.xm>

#include <cstdio>
#include <exception>
#include <fstream>
#include <vector>

#include "tools/music/score.h"
#include "tools/music/xm.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_music <output.xm>\n");
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = xm::encode(score::compose());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_music: cannot compose the module: %s\n", error.what());
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "make_music: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
