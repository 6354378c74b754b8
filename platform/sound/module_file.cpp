#include "platform/sound/module_file.h"

#include "platform/files/file.h"

namespace {

constexpr char too_large[] = "over 64 MiB, too large for a module";

}  // namespace

Result<std::vector<unsigned char>> read_module_file(const char* file_name) {
    Result<FileReader> file = FileReader::open(file_name);
    if (!file) {
        return without_subject(file.failure());
    }
    // The size at open is all that is read, so bytes another writer appends cannot pass the limit.
    if (file->size() > static_cast<std::uint64_t>(largest_module_bytes)) {
        return Failure{{}, {}, too_large};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file->size()));
    const Result<std::size_t> count = file->read_at(0, bytes.data(), bytes.size());
    if (!count) {
        return without_subject(count.failure());
    }
    bytes.resize(*count);
    if (bytes.empty()) {
        return Failure{{}, {}, "empty file"};
    }
    return bytes;
}
