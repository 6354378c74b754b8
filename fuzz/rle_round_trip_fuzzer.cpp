// Compressing any file and decompressing its stream must give back exactly the same bytes, and
// the stream is never longer than twice the file (or the 2 bytes of an empty one).

#include <algorithm>

#include "fuzz/rle_fuzz_files.h"
#include "rle/rle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string plain = rle_fuzz::scratch_file("plain");
    static const std::string stream = rle_fuzz::scratch_file("stream");
    static const std::string decoded = rle_fuzz::scratch_file("decoded");

    rle_fuzz::write_file(plain, data, size);
    if (!rle_compress(plain, stream).ok() || !rle_decompress(stream, decoded).ok()) {
        rle_fuzz::fail("a codec call failed");
    }
    const std::size_t stream_size = rle_fuzz::read_file(stream).size();
    if (stream_size % 2 != 0 || stream_size > std::max<std::size_t>(2, 2 * size)) {
        rle_fuzz::fail("the stream has a wrong size");
    }
    const std::vector<std::uint8_t> round_trip = rle_fuzz::read_file(decoded);
    if (!std::equal(round_trip.begin(), round_trip.end(), data, data + size)) {
        rle_fuzz::fail("the round trip changed the bytes");
    }
    return 0;
}
