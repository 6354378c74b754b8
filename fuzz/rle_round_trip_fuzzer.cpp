// Compressing any bytes and decompressing their stream must give back exactly the same bytes,
// and the stream is never longer than twice the input (or the 2 bytes of an empty one).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "rle/rle.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "rle fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> stream;
    rle_compress_bytes(std::span(data, size), stream);
    if (stream.size() % 2 != 0 || stream.size() > std::max<std::size_t>(2, 2 * size)) {
        fail("the stream has a wrong size");
    }
    std::vector<std::uint8_t> round_trip;
    if (!rle_decompress_bytes(stream, round_trip)) {
        fail("the stream of a compression is truncated");
    }
    if (!std::equal(round_trip.begin(), round_trip.end(), data, data + size)) {
        fail("the round trip changed the bytes");
    }
    return 0;
}
