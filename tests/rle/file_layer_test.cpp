#include "platform/files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/rle/rle_test_support.h"

namespace {

using rle_test::Bytes;
using rle_test::bytes_of;
using rle_test::first_mismatch;
using rle_test::read_file;
using rle_test::write_file;

class FileLayer : public ::testing::Test {
protected:
    TempFolder scratch;
    const std::string name = scratch / "file";
};

std::uint8_t byte_at(BinaryFile& file, std::uint64_t offset) {
    std::uint8_t byte = 0xEE;
    file_read_byte(file, offset, byte);
    return byte;
}

TEST_F(FileLayer, ReadsZeroAtAndPastTheEnd) {
    write_file(name, bytes_of("ABC"));
    BinaryFile file(name);
    EXPECT_FALSE(file_at_end(file));
    EXPECT_EQ(byte_at(file, 2), 'C');
    EXPECT_TRUE(file_at_end(file));
    EXPECT_EQ(byte_at(file, 3), 0);
    EXPECT_EQ(byte_at(file, 1000), 0);
    EXPECT_EQ(byte_at(file, 0), 'A');
    EXPECT_FALSE(file_at_end(file));
    EXPECT_TRUE(file_close(file).ok());
}

TEST_F(FileLayer, EndIsFixedWhenTheFileIsOpened) {
    write_file(name, bytes_of("ABC"));
    BinaryFile file(name);
    std::ofstream(name, std::ios::binary | std::ios::app) << "DEF";
    std::uint64_t offset = 0;
    while (!file_at_end(file)) {
        byte_at(file, offset++);
    }
    EXPECT_EQ(offset, 3u);
    EXPECT_TRUE(file_close(file).ok());
}

TEST_F(FileLayer, CreatesAMissingFileEmpty) {
    BinaryFile file(name);
    EXPECT_TRUE(file_at_end(file));
    EXPECT_TRUE(file_close(file).ok());
    EXPECT_TRUE(std::filesystem::is_regular_file(name));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

// A closed handle leaves the byte alone, is at its end, and close reports why it never opened.
TEST_F(FileLayer, AFileThatCannotBeOpenedStaysClosed) {
    BinaryFile file(scratch / "no such folder/file");
    EXPECT_TRUE(file_at_end(file));
    EXPECT_EQ(byte_at(file, 0), 0xEE);
    file_write_byte(file, 0, 0x41);
    const FileStatus status = file_close(file);
    EXPECT_EQ(status.step, FileStep::open);
    EXPECT_EQ(status.error_number, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(scratch / "no such folder"));
}

// A running program cannot be opened for writing, not even by root, so the test's own
// executable is a file that exists and opens for reading only.
TEST_F(FileLayer, FallsBackToReadingOnly) {
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    BinaryFile file(executable);
    EXPECT_EQ(byte_at(file, 0), 0x7F);
    EXPECT_EQ(byte_at(file, 1), 'E');
    file_write_byte(file, 0, 0x00);
    EXPECT_EQ(byte_at(file, 2), 'L');  // a refused write leaves the handle readable
    EXPECT_FALSE(file_at_end(file));
    const FileStatus status = file_close(file);
    EXPECT_EQ(status.step, FileStep::write);
    EXPECT_EQ(status.error_number, ETXTBSY);
    EXPECT_EQ(read_file(executable).at(0), 0x7F);
}

// A FIFO would block the open for ever, and a device holds no bytes to read back: neither is
// created empty nor opened, and the reason names the kind.
TEST_F(FileLayer, UsesOnlyRegularFiles) {
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& other : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(other);
        const FileStatus created = file_create_empty(other);
        EXPECT_EQ(failure_text(file_failure(created, other)),
                  "cannot create " + other + ": not a regular file");
        BinaryFile file(other);
        EXPECT_TRUE(file_at_end(file));
        EXPECT_EQ(failure_text(file_failure(file_close(file), other)),
                  "cannot open " + other + ": not a regular file");
    }
}

// Writes that cross many windows, and one byte changed in the middle of an existing file, which
// must leave every other byte where it was.
TEST_F(FileLayer, WritesReachTheFileExactly) {
    Bytes pattern(300'000);
    for (std::size_t offset = 0; offset < pattern.size(); ++offset) {
        pattern[offset] = static_cast<std::uint8_t>(offset * 7 + offset / 251);
    }
    {
        BinaryFile file(name);
        for (std::size_t offset = 0; offset < pattern.size(); ++offset) {
            file_write_byte(file, offset, pattern[offset]);
        }
        EXPECT_EQ(byte_at(file, 123'456), pattern[123'456]);
        ASSERT_TRUE(file_close(file).ok());
    }
    ASSERT_EQ(first_mismatch(read_file(name), pattern), "");

    BinaryFile file(name);
    EXPECT_EQ(byte_at(file, 199'999), pattern[199'999]);
    file_write_byte(file, 200'000, 0xAB);  // into the window that the read brought in
    ASSERT_TRUE(file_close(file).ok());
    pattern[200'000] = 0xAB;
    EXPECT_EQ(first_mismatch(read_file(name), pattern), "");
}

// Offsets beyond 32 bits, on a sparse file that takes no room on disk.
TEST_F(FileLayer, ReachesOffsetsPastFourGibibytes) {
    const std::uint64_t far_offset = (std::uint64_t{1} << 32) + 7;
    {
        BinaryFile file(name);
        file_write_byte(file, far_offset, 0x5A);
        ASSERT_TRUE(file_close(file).ok());
    }
    EXPECT_EQ(std::filesystem::file_size(name), far_offset + 1);
    BinaryFile file(name);
    EXPECT_EQ(byte_at(file, far_offset), 0x5A);
    EXPECT_TRUE(file_at_end(file));
    EXPECT_EQ(byte_at(file, far_offset - (std::uint64_t{1} << 32)), 0x00);
    EXPECT_TRUE(file_close(file).ok());
}

TEST_F(FileLayer, CreateEmptyCutsAnExistingFile) {
    write_file(name, bytes_of("old content"));
    EXPECT_TRUE(file_create_empty(name).ok());
    EXPECT_EQ(std::filesystem::file_size(name), 0u);

    const FileStatus status = file_create_empty(scratch.path().string());
    EXPECT_EQ(status.step, FileStep::create);
    EXPECT_EQ(status.error_number, EISDIR);
}

// Also before the file exists: creating it through a dangling link would create the other.
TEST_F(FileLayer, RecognisesOneFileUnderOtherNames) {
    write_file(name, bytes_of("x"));
    write_file(scratch / "other", bytes_of("x"));
    std::filesystem::create_hard_link(name, scratch / "hard link");
    std::filesystem::create_symlink(name, scratch / "symbolic link");
    std::filesystem::create_symlink("missing", scratch / "dangling link");
    std::filesystem::create_symlink("dangling link", scratch / "link to a dangling link");
    std::filesystem::create_symlink(scratch / "missing", scratch / "absolute dangling link");
    std::filesystem::create_directory(scratch / "folder");
    std::filesystem::create_symlink("../missing", scratch / "folder/dangling link");

    const struct {
        std::string first;
        std::string second;
        bool same;
    } cases[] = {
        {name, name, true},
        {name, (scratch.path() / "." / "file").string(), true},
        {name, scratch / "hard link", true},
        {scratch / "symbolic link", name, true},
        {name, scratch / "other", false},
        {name, scratch / "missing", false},
        {scratch / "missing", scratch / "missing", true},
        {scratch / "missing", (scratch.path() / "folder" / ".." / "missing").string(), true},
        {scratch / "missing", scratch / "dangling link", true},
        {scratch / "link to a dangling link", scratch / "missing", true},
        {scratch / "missing", scratch / "absolute dangling link", true},
        {scratch / "missing", scratch / "folder/dangling link", true},
        {scratch / "dangling link", scratch / "other missing", false},
        {name, scratch / "dangling link", false},
    };
    for (const auto& names : cases) {
        EXPECT_EQ(file_same_as(names.first, names.second), names.same)
            << names.first << " and " << names.second;
    }
}

}  // namespace
