// Any byte string decodes without fault: each complete record into exactly `count` copies of
// its value, so at most 255 bytes a record, and a lone count byte at the end into nothing but a
// report that the stream is truncated.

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
    std::vector<std::uint8_t> output;
    const bool complete = rle_decompress_bytes(std::span(data, size), output);
    if (complete != (size % 2 == 0)) {
        fail("wrong outcome for the stream's length");
    }
    if (output.size() > 255 * (size / 2)) {
        fail("more than 255 bytes a record");
    }
    std::size_t offset = 0;
    for (std::size_t record = 0; record + 1 < size; record += 2) {
        for (unsigned copy = 0; copy < data[record]; ++copy, ++offset) {
            if (offset >= output.size() || output[offset] != data[record + 1]) {
                fail("a record decoded to other bytes");
            }
        }
    }
    if (offset != output.size()) {
        fail("bytes that no record stands for");
    }
    return 0;
}
