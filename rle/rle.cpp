#include "rle/rle.h"

#include <algorithm>
#include <utility>

#include "platform/files/file.h"

namespace {

// Bytes in memory as a source.
struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::uint64_t position = 0;

    void read_at(std::uint64_t offset, std::uint8_t& byte) {
        const bool inside = offset < bytes.size();
        position = inside ? offset + 1 : offset;
        byte = inside ? bytes[offset] : 0;
    }
    bool at_end() const { return position >= bytes.size(); }
};

[[gnu::noinline]] void grow_to_hold(std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    constexpr std::uint64_t smallest_step = 64 * 1024;
    bytes.resize(std::max({offset + 1, 2 * std::uint64_t{bytes.size()}, smallest_step}));
}

// A vector as a sink: it grows in steps, zero-filled, so a gap before an offset reads as zeros,
// and is cut to `length` when the loop is done.
struct MemorySink {
    std::vector<std::uint8_t>& bytes;
    std::uint64_t length = 0;  // the furthest offset written + 1

    bool write_at(std::uint64_t offset, std::uint8_t byte) {
        if (offset >= bytes.size()) {
            grow_to_hold(bytes, offset);
        }
        bytes[offset] = byte;
        length = std::max(length, offset + 1);
        return true;
    }
};

// Opens the source of a codec call, after the refusals that must come before anything is
// created: the destination is the source under another name, whose content emptying it would
// lose. A missing source is created empty and reads as empty.
Result<FileSource> open_source(const std::string& source_name,
                               const std::string& destination_name) {
    if (file_same_as(source_name, destination_name)) {
        return Failure{
            {}, destination_name, "is the same file as " + source_name + "; it was left untouched"};
    }
    RETURN_IF_FAILED(file_create_if_missing(source_name));
    return FileSource::open(source_name);
}

// Closes both files, the destination first; the source's failure comes first in the result.
Result<> close_files(FileSource& source, FileDestination& destination) {
    const Result<> destination_closed = destination.close();
    const Result<> source_closed = source.close();
    return source_closed ? destination_closed : source_closed;
}

}  // namespace

Result<> rle_compress(const std::string& source_name, const std::string& destination_name) {
    Result<FileSource> source = open_source(source_name, destination_name);
    RETURN_IF_FAILED(source);
    Result<FileDestination> stream = FileDestination::create(destination_name);
    RETURN_IF_FAILED(stream);
    rle_encode(*source, *stream);
    return close_files(*source, *stream);
}

Result<> rle_decompress(const std::string& source_name, const std::string& destination_name) {
    Result<FileSource> stream = open_source(source_name, destination_name);
    RETURN_IF_FAILED(stream);
    Result<FileDestination> destination = FileDestination::create(destination_name);
    RETURN_IF_FAILED(destination);
    const RleDecodeEnd end = rle_decode(*stream, *destination);
    Result<> closed = close_files(*stream, *destination);
    if (closed && end == RleDecodeEnd::lone_count) {
        return Failure{{}, source_name, "is truncated: its last record has no value byte"};
    }
    return closed;
}

void rle_compress_bytes(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& stream) {
    stream.clear();
    MemorySource source{plain};
    MemorySink sink{stream};
    rle_encode(source, sink);
    stream.resize(sink.length);
}

bool rle_decompress_bytes(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& plain) {
    plain.clear();
    MemorySource source{stream};
    MemorySink sink{plain};
    const RleDecodeEnd end = rle_decode(source, sink);
    plain.resize(sink.length);
    return end == RleDecodeEnd::stream_end;
}
