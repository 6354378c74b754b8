// Any byte string decodes without fault: each complete record into exactly `count` copies of
// its value, so at most 255 bytes a record, and a lone count byte at the end into nothing but a
// report that the stream is truncated.

#include "fuzz/rle_fuzz_files.h"
#include "rle/rle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string stream = rle_fuzz::scratch_file("stream");
    static const std::string decoded = rle_fuzz::scratch_file("decoded");

    rle_fuzz::write_file(stream, data, size);
    const RleResult result = rle_decompress(stream, decoded);
    const RleStatus expected_status = size % 2 == 0 ? RleStatus::ok : RleStatus::truncated_stream;
    if (result.status != expected_status) {
        rle_fuzz::fail("wrong status for the stream's length");
    }
    const std::vector<std::uint8_t> output = rle_fuzz::read_file(decoded);
    if (output.size() > 255 * (size / 2)) {
        rle_fuzz::fail("more than 255 bytes a record");
    }
    std::size_t offset = 0;
    for (std::size_t record = 0; record + 1 < size; record += 2) {
        for (unsigned copy = 0; copy < data[record]; ++copy, ++offset) {
            if (offset >= output.size() || output[offset] != data[record + 1]) {
                rle_fuzz::fail("a record decoded to other bytes");
            }
        }
    }
    if (offset != output.size()) {
        rle_fuzz::fail("bytes that no record stands for");
    }
    return 0;
}
