#include "rle/rle.h"

#include <utility>

#include "platform/file.h"

namespace {

constexpr unsigned longest_count = 255;

void write_record(BinaryFile& stream, std::uint64_t offset, RleRecord record) {
    file_write_byte(stream, offset, record.count);
    file_write_byte(stream, offset + 1, record.value);
}

// One record per run, a run longer than the count field splits into records of 255 and the
// remainder; an empty source becomes the record 00 00.
void encode_runs(BinaryFile& source, BinaryFile& stream) {
    if (file_at_end(source)) {
        write_record(stream, 0, RleRecord{});
        return;
    }
    std::uint8_t value = 0;
    file_read_byte(source, 0, value);
    unsigned run_length = 1;
    std::uint64_t read_offset = 1;
    std::uint64_t write_offset = 0;
    while (!file_at_end(source)) {
        std::uint8_t byte = 0;
        file_read_byte(source, read_offset, byte);
        ++read_offset;
        if (byte != value || run_length == longest_count) {
            write_record(stream, write_offset, {static_cast<std::uint8_t>(run_length), value});
            write_offset += 2;
            value = byte;
            run_length = 0;
        }
        ++run_length;
    }
    write_record(stream, write_offset, {static_cast<std::uint8_t>(run_length), value});
}

// Writes each record's value `count` times. Returns false when the stream ends in a count
// byte without its value byte; that lone count adds nothing.
bool decode_records(BinaryFile& stream, BinaryFile& destination) {
    std::uint64_t read_offset = 0;
    std::uint64_t write_offset = 0;
    while (!file_at_end(stream)) {
        RleRecord record;
        file_read_byte(stream, read_offset, record.count);
        if (file_at_end(stream)) {
            return false;
        }
        file_read_byte(stream, read_offset + 1, record.value);
        read_offset += 2;
        for (unsigned copy = 0; copy < record.count; ++copy) {
            file_write_byte(destination, write_offset, record.value);
            ++write_offset;
        }
    }
    return true;
}

RleResult failure(RleStatus status, const std::string& file_name, std::string message) {
    return {status, file_name, std::move(message)};
}

// Empties the destination for its new content, unless it is the source under another name,
// whose content that would lose. ok() when the destination is ready.
RleResult empty_destination(const std::string& source_name, const std::string& destination_name) {
    if (file_same_as(source_name, destination_name)) {
        return failure(
            RleStatus::same_file, destination_name,
            destination_name + " is the same file as " + source_name + "; it was left untouched");
    }
    const FileStatus created = file_create_empty(destination_name);
    if (!created.ok()) {
        return failure(RleStatus::file_failed, destination_name,
                       file_failure_text(created, destination_name));
    }
    return {};
}

// Closes both files, the destination first, and turns the first failure into the result.
RleResult close_files(BinaryFile& source, const std::string& source_name, BinaryFile& destination,
                      const std::string& destination_name) {
    const FileStatus destination_status = file_close(destination);
    const FileStatus source_status = file_close(source);
    if (!source_status.ok()) {
        return failure(RleStatus::file_failed, source_name,
                       file_failure_text(source_status, source_name));
    }
    if (!destination_status.ok()) {
        return failure(RleStatus::file_failed, destination_name,
                       file_failure_text(destination_status, destination_name));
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
    encode_runs(source, stream);
    return close_files(source, source_name, stream, destination_name);
}

RleResult rle_decompress(const std::string& source_name, const std::string& destination_name) {
    if (RleResult ready = empty_destination(source_name, destination_name); !ready.ok()) {
        return ready;
    }
    BinaryFile stream(source_name);
    BinaryFile destination(destination_name);
    const bool complete = decode_records(stream, destination);
    RleResult result = close_files(stream, source_name, destination, destination_name);
    if (result.ok() && !complete) {
        return failure(RleStatus::truncated_stream, source_name,
                       source_name + " is truncated: its last record has no value byte");
    }
    return result;
}
