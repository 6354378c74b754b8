#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files/failure.h"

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

enum class RleStatus { ok, file_failed, same_file, truncated_stream };

// What a codec call did: ok, or the failure, its subject the file at fault.
struct RleResult {
    RleStatus status = RleStatus::ok;
    Failure failure;  // e.g. {"write", "out.rle", "Permission denied"}; empty when ok

    bool ok() const { return status == RleStatus::ok; }
};

// ---- from file to file

// Writes the RLE stream of the source to the destination, replacing what it held. An empty or
// missing source (created empty) yields the single record 00 00. When both names lead to the
// same file, also through a link to a source that does not exist yet, nothing is created or
// touched and the result says so. Once a write fails, nothing more is read: the destination
// keeps the part of the stream written before the failure, the result names it and the reason.
RleResult rle_compress(const std::string& source_name, const std::string& destination_name);

// Writes the bytes that the RLE stream in the source describes to the destination, replacing
// what it held; a missing source is created empty. A stream of odd length has every complete
// record decoded, no byte made up for its lone count, and is reported as truncated. Same file
// and a failed write: as for rle_compress.
RleResult rle_decompress(const std::string& source_name, const std::string& destination_name);

// ---- in memory

// Sets `stream` to the RLE stream of the bytes.
void rle_compress_bytes(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& stream);

// Sets `plain` to the bytes that the stream describes. Returns false when the stream has odd
// length; its lone last count adds nothing.
bool rle_decompress_bytes(std::span<const std::uint8_t> stream, std::vector<std::uint8_t>& plain);

// ---- the loops, over any byte source and sink
//
// A source offers the file layer's reads: read_byte(source, offset, byte) sets the byte at the
// offset (0 at or past the end) and moves the position just behind it, or to the offset at or
// past the end; at_end(source) is true when the position is at or past the end.
// A sink offers its writes: write_byte(sink, offset, byte) writes the byte at the offset and
// returns false once no write can succeed any more, and the loops then stop reading.
// Files are one instance, memory another (both in rle.cpp). Keep each fast path inline and
// free of stores to memory that outlives the call: a store per byte that the next byte's test
// must load again costs as much as the rest of the byte's work.

// Forced inline: called from three places, it would otherwise be a call per record, which on
// random bytes costs more than the rest of a byte's work.
template <typename Sink>
[[gnu::always_inline]] inline bool rle_write_record(Sink& sink, std::uint64_t offset,
                                                    RleRecord record) {
    return write_byte(sink, offset, record.count) && write_byte(sink, offset + 1, record.value);
}

// Writes one record per run, a run longer than the count field split into records of 255 and
// the remainder; an empty source becomes the record 00 00. Stops after a failed write.
template <typename Source, typename Sink>
void rle_encode(Source& source, Sink& stream) {
    constexpr unsigned longest_count = 255;
    if (at_end(source)) {
        rle_write_record(stream, 0, RleRecord{});
        return;
    }
    std::uint8_t value = 0;
    read_byte(source, 0, value);
    unsigned run_length = 1;
    std::uint64_t read_offset = 1;
    std::uint64_t write_offset = 0;
    while (!at_end(source)) {
        std::uint8_t byte = 0;
        read_byte(source, read_offset, byte);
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

// Writes each record's value `count` times. Returns false when the stream ends in a count byte
// without its value byte; that lone count adds nothing. Stops after a failed write.
template <typename Source, typename Sink>
bool rle_decode(Source& stream, Sink& destination) {
    std::uint64_t read_offset = 0;
    std::uint64_t write_offset = 0;
    while (!at_end(stream)) {
        RleRecord record;
        read_byte(stream, read_offset, record.count);
        if (at_end(stream)) {
            return false;
        }
        read_byte(stream, read_offset + 1, record.value);
        read_offset += 2;
        for (unsigned copy = 0; copy < record.count; ++copy) {
            if (!write_byte(destination, write_offset, record.value)) {
                return true;
            }
            ++write_offset;
        }
    }
    return true;
}
