#pragma once

#include <cstdint>
#include <string>

// The RLE stream: a plain sequence of two-byte records, packed from offset 0, with no header
// and no trailer. Each record stands for `count` copies of `value`; a count of 0 stands for no
// bytes. A run longer than 255 bytes is written as records of 255 followed by the remainder.
struct RleRecord {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
};

enum class RleStatus { ok, file_failed, same_file, truncated_stream };

// What a codec call did: ok, or which file it failed on and one line saying why.
struct RleResult {
    RleStatus status = RleStatus::ok;
    std::string file_name;  // the file at fault; empty when ok
    std::string message;    // e.g. "cannot write out.rle: Permission denied"; empty when ok

    bool ok() const { return status == RleStatus::ok; }
};

// Writes the RLE stream of the source to the destination, replacing what it held. An empty or
// missing source (created empty) yields the single record 00 00. When both names lead to the
// same file, nothing is touched and the result says so.
RleResult rle_compress(const std::string& source_name, const std::string& destination_name);

// Writes the bytes that the RLE stream in the source describes to the destination, replacing
// what it held; a missing source is created empty. A stream of odd length has every complete
// record decoded, no byte made up for its lone count, and is reported as truncated. When both
// names lead to the same file, nothing is touched and the result says so.
RleResult rle_decompress(const std::string& source_name, const std::string& destination_name);
