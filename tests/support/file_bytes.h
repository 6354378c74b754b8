#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Whole files as bytes, for the tests that make their inputs and read back their outputs.
namespace test_files {

using Bytes = std::vector<std::uint8_t>;

// Makes the file hold exactly the bytes: any contiguous container of one-byte values, or a
// braced list of them.
template <typename ByteRange = Bytes>
void write_file(const std::filesystem::path& path, const ByteRange& bytes) {
    static_assert(sizeof(*std::data(bytes)) == 1);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(std::data(bytes)),
               static_cast<std::streamsize>(std::size(bytes)));
}

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace test_files
