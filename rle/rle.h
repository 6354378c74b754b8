#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result/result.h"

// The RLE stream: a plain sequence of two-byte records, packed from offset 0, with no header
// and no trailer. Each record stands for `count` copies of `value`; a count of 0 stands for no
// bytes. A run longer than 255 bytes is written as records of 255 followed by the remainder.
//
// Stream size: a run of k bytes becomes ceil(k / 255) records, so n input bytes give at most
// 2 * n stream bytes, and 2 (00 00) for n = 0. A stream of s bytes decodes to at most
// 255 * (s / 2) bytes.
struct RleRecord {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
};

// ---- from file to file

// Writes the RLE stream of the source to the destination, replacing what it held. An empty or
// missing source (created empty) yields the single record 00 00. The refusals come before
// anything is created or emptied: when both names lead to the same file, also through a link to
// a source that does not exist yet, or when the source is refused (a directory, a FIFO, a file
// that cannot be read), every file is left as it was. Once a write fails, nothing more is read:
// the destination keeps the part of the stream written before the failure. A source that
// shrinks while it is read is reported at the read that finds the shortfall, and nothing more
// is read. Failures name the file at fault and the reason.
Result<> rle_compress(const std::string& source_name, const std::string& destination_name);

// Writes the bytes that the RLE stream in the source describes to the destination, replacing
// what it held; a missing source is created empty. A stream of odd length has every complete
// record decoded, no byte made up for its lone count, and is reported as truncated. Refusals and
// failures: as for rle_compress.
Result<> rle_decompress(const std::string& source_name, const std::string& destination_name);

// ---- in memory

// Sets `stream` to the RLE stream of the bytes.
void rle_compress_bytes(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& stream);

// Sets `plain` to the bytes that the stream describes. Returns false when the stream has odd
// length; its lone last count adds nothing.
bool rle_decompress_bytes(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& plain);

// ---- the loops, over any byte source and sink
//
// A source offers the reads of a FileSource: source.read_at(offset, byte) sets the byte to the
// one at the offset (0 at or past the end) and moves the position just behind it, or to the
// offset at or past the end; source.at_end() is true when the position is at or past the end.
// A sink offers the writes of a FileDestination: sink.write_at(offset, byte) writes the byte at
// the offset and returns false once no write can succeed any more; the loops then stop reading.
// Files are one instance, memory another (rle.cpp). Keep each fast path inline and
// free of stores to memory that outlives the call: a store per byte that the next byte's test
// must load again costs as much as the rest of the byte's work.

// Forced inline: called from three places, it would otherwise be a call per record, which on
// random bytes costs more than the rest of a byte's work.
template <typename Sink>
[[gnu::always_inline]] inline bool rle_write_record(Sink& sink, std::uint64_t offset,
                                                    RleRecord record) {
    return sink.write_at(offset, record.count) && sink.write_at(offset + 1, record.value);
}

// Writes one record per run, a run longer than the count field split into records of 255 and
// the remainder; an empty source becomes the record 00 00. Stops after a failed write.
template <typename Source, typename Sink>
void rle_encode(Source& source, Sink& stream) {
    constexpr unsigned longest_count = 255;
    if (source.at_end()) {
        rle_write_record(stream, 0, RleRecord{});
        return;
    }
    std::uint8_t value = 0;
    source.read_at(0, value);
    unsigned run_length = 1;
    std::uint64_t read_offset = 1;
    std::uint64_t write_offset = 0;
    while (!source.at_end()) {
        std::uint8_t byte = 0;
        source.read_at(read_offset, byte);
        ++read_offset;
        if (byte != value || run_length == longest_count) {
            if (!rle_write_record(stream, write_offset,
                                  {static_cast<std::uint8_t>(run_length), value})) {
                return;
            }
            write_offset += 2;
            value = byte;
            run_length = 0;
        }
        ++run_length;
    }
    rle_write_record(stream, write_offset, {static_cast<std::uint8_t>(run_length), value});
}

// How a decode ended: at the stream's end; at a lone count byte that ends the stream, without its
// value byte, which adds nothing; or at a write that failed, which the sink then knows of.
enum class RleDecodeEnd { stream_end, lone_count, write_failed };

// Writes each record's value `count` times, stopping after a failed write.
template <typename Source, typename Sink>
RleDecodeEnd rle_decode(Source& stream, Sink& destination) {
    std::uint64_t read_offset = 0;
    std::uint64_t write_offset = 0;
    while (!stream.at_end()) {
        RleRecord record;
        stream.read_at(read_offset, record.count);
        if (stream.at_end()) {
            return RleDecodeEnd::lone_count;
        }
        stream.read_at(read_offset + 1, record.value);
        read_offset += 2;
        for (unsigned copy = 0; copy < record.count; ++copy) {
            if (!destination.write_at(write_offset, record.value)) {
                return RleDecodeEnd::write_failed;
            }
            ++write_offset;
        }
    }
    return RleDecodeEnd::stream_end;
}
