#include "rle/rle.h"

#include <algorithm>
#include <utility>

#include "platform/files/file.h"

// The file layer's handles as source and sink of the codec's loops.
inline void read_byte(BinaryFile& file, std::uint64_t offset, std::uint8_t& byte) {
    file_read_byte(file, offset, byte);
}

inline bool at_end(const BinaryFile& file) {
    return file_at_end(file);
}

inline bool write_byte(BinaryFile& file, std::uint64_t offset, std::uint8_t byte) {
    return file_write_byte(file, offset, byte);
}

namespace {

// Bytes in memory as a source.
struct MemorySource {
    std::span<const std::uint8_t> bytes;
    std::uint64_t position = 0;
};

// A vector as a sink: it grows in steps, zero-filled, so a gap before an offset reads as zeros,
// and is cut to `length` when the loop is done.
struct MemorySink {
    std::vector<std::uint8_t>& bytes;
    std::uint64_t length = 0;  // the furthest offset written + 1
};

[[gnu::noinline]] void grow_to_hold(std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
    constexpr std::uint64_t smallest_step = 64 * 1024;
    bytes.resize(std::max({offset + 1, 2 * std::uint64_t{bytes.size()}, smallest_step}));
}

inline void read_byte(MemorySource& source, std::uint64_t offset, std::uint8_t& byte) {
    const bool inside = offset < source.bytes.size();
    byte = inside ? source.bytes[offset] : 0;
    source.position = inside ? offset + 1 : offset;
}

inline bool at_end(const MemorySource& source) {
    return source.position >= source.bytes.size();
}

inline bool write_byte(MemorySink& sink, std::uint64_t offset, std::uint8_t byte) {
    if (offset >= sink.bytes.size()) {
        grow_to_hold(sink.bytes, offset);
    }
    sink.bytes[offset] = byte;
    sink.length = std::max(sink.length, offset + 1);
    return true;
}

RleResult failure(RleStatus status, Failure failure) {
    return {status, std::move(failure)};
}

// Empties the destination for its new content, unless it is the source under another name,
// whose content that would lose. ok() when the destination is ready.
RleResult empty_destination(const std::string& source_name, const std::string& destination_name) {
    if (file_same_as(source_name, destination_name)) {
        return failure(RleStatus::same_file,
                       {{},
                        destination_name,
                        "is the same file as " + source_name + "; it was left untouched"});
    }
    const FileStatus created = file_create_empty(destination_name);
    if (!created.ok()) {
        return failure(RleStatus::file_failed, file_failure(created, destination_name));
    }
    return {};
}

// Closes both files, the destination first, and turns the first failure into the result.
RleResult close_files(BinaryFile& source, const std::string& source_name, BinaryFile& destination,
                      const std::string& destination_name) {
    const FileStatus destination_status = file_close(destination);
    const FileStatus source_status = file_close(source);
    if (!source_status.ok()) {
        return failure(RleStatus::file_failed, file_failure(source_status, source_name));
    }
    if (!destination_status.ok()) {
        return failure(RleStatus::file_failed, file_failure(destination_status, destination_name));
    }
    return {};
}

}  // namespace

RleResult rle_compress(const std::string& source_name, const std::string& destination_name) {
    if (RleResult ready = empty_destination(source_name, destination_name); !ready.ok()) {
        return ready;
    }
    BinaryFile source(source_name);
    BinaryFile stream(destination_name);
    rle_encode(source, stream);
    return close_files(source, source_name, stream, destination_name);
}

RleResult rle_decompress(const std::string& source_name, const std::string& destination_name) {
    if (RleResult ready = empty_destination(source_name, destination_name); !ready.ok()) {
        return ready;
    }
    BinaryFile stream(source_name);
    BinaryFile destination(destination_name);
    const bool complete = rle_decode(stream, destination);
    RleResult result = close_files(stream, source_name, destination, destination_name);
    if (result.ok() && !complete) {
        return failure(RleStatus::truncated_stream,
                       {{}, source_name, "is truncated: its last record has no value byte"});
    }
    return result;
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
    const bool complete = rle_decode(source, sink);
    plain.resize(sink.length);
    return complete;
}
