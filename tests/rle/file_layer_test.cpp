#include "platform/files/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

Bytes patterned(std::size_t size) {
    Bytes pattern(size);
    for (std::size_t offset = 0; offset < pattern.size(); ++offset) {
        pattern[offset] = static_cast<std::uint8_t>(offset * 7 + offset / 251);
    }
    return pattern;
}

std::uint8_t byte_at(FileSource& file, std::uint64_t offset) {
    std::uint8_t byte = 0xEE;
    file.read_at(offset, byte);
    return byte;
}

std::string failure_of(const Result<>& result) {
    return result ? "ok" : failure_text(result.failure());
}

TEST_F(FileLayer, SourceReadsZeroAtAndPastTheEnd) {
    write_file(name, bytes_of("ABC"));
    Result<FileSource> file = FileSource::open(name);
    ASSERT_TRUE(file.ok());
    EXPECT_FALSE(file->at_end());
    EXPECT_EQ(byte_at(*file, 2), 'C');
    EXPECT_TRUE(file->at_end());
    EXPECT_EQ(byte_at(*file, 3), 0);
    EXPECT_EQ(byte_at(*file, 1000), 0);
    EXPECT_EQ(byte_at(*file, 0), 'A');
    EXPECT_FALSE(file->at_end());
    EXPECT_EQ(failure_of(file->close()), "ok");
}

// Bytes appended after the open are not read, and the close says the copy is short.
TEST_F(FileLayer, SourceEndIsFixedWhenItIsOpenedAndGrowthIsReported) {
    write_file(name, bytes_of("ABC"));
    Result<FileSource> file = FileSource::open(name);
    ASSERT_TRUE(file.ok());
    std::ofstream(name, std::ios::binary | std::ios::app) << "DEF";
    std::uint64_t offset = 0;
    while (!file->at_end()) {
        byte_at(*file, offset++);
    }
    EXPECT_EQ(offset, 3u);
    EXPECT_EQ(failure_of(file->close()),
              "cannot read " + name + ": the file grew while it was read");
}

// A file whose size the system reports as 0 while it has bytes is read to its end.
TEST_F(FileLayer, SourceReadsAFileOfNoReportedSizeToItsEnd) {
    const std::string status_file = "/proc/self/status";
    Result<FileSource> file = FileSource::open(status_file);
    ASSERT_TRUE(file.ok());
    std::string text;
    for (std::uint64_t offset = 0; !file->at_end(); ++offset) {
        text += static_cast<char>(byte_at(*file, offset));
    }
    EXPECT_EQ(failure_of(file->close()), "ok");
    EXPECT_TRUE(text.starts_with("Name:")) << text;
    EXPECT_TRUE(text.ends_with("\n")) << text;
}

// The source never creates; the codec creates a missing one first, which leaves an existing
// file as it is.
TEST_F(FileLayer, SourceRefusesAMissingFileUntilItIsCreated) {
    Result<FileSource> missing = FileSource::open(name);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(failure_text(missing.failure()),
              "cannot open " + name + ": " + std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(name));

    EXPECT_EQ(failure_of(file_create_if_missing(name)), "ok");
    EXPECT_EQ(read_file(name), Bytes{});
    Result<FileSource> empty = FileSource::open(name);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->at_end());

    write_file(name, bytes_of("keep"));
    EXPECT_EQ(failure_of(file_create_if_missing(name)), "ok");
    EXPECT_EQ(read_file(name), bytes_of("keep"));
    EXPECT_EQ(failure_of(file_create_if_missing(scratch / "no such folder/file")),
              "cannot create " + (scratch / "no such folder/file") + ": " + std::strerror(ENOENT));
}

// A file cut short between two reads: the read that finds the shortfall reports it and ends the
// file there, instead of reading zeros, one system call a byte, up to the old length.
TEST_F(FileLayer, SourceReportsAFileThatShrinks) {
    write_file(name, patterned(300'000));
    Result<FileSource> file = FileSource::open(name);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(byte_at(*file, 0), patterned(1)[0]);
    ASSERT_EQ(::truncate(name.c_str(), 100'000), 0);
    std::uint64_t offset = 1;
    while (!file->at_end()) {
        byte_at(*file, offset++);
    }
    EXPECT_EQ(offset, 64 * 1024 + 1) << "the bytes already in memory are read, then it stops";
    EXPECT_EQ(failure_of(file->close()),
              "cannot read " + name + ": the file shrank while it was read");
}

TEST_F(FileLayer, DestinationReplacesAnExistingFile) {
    write_file(name, bytes_of("old content"));
    Result<FileDestination> file = FileDestination::create(name);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(read_file(name), Bytes{}) << "emptied when it is created";
    EXPECT_TRUE(file->write_at(0, 'n'));
    EXPECT_EQ(failure_of(file->close()), "ok");
    EXPECT_EQ(read_file(name), bytes_of("n"));
}

// Writes that cross many windows, one written again behind them (its window read back, so that
// every other byte stays), zeros at the end, and a gap, which reads as zeros.
TEST_F(FileLayer, DestinationWritesReachTheFileExactly) {
    Bytes expected = patterned(300'000);
    {
        Result<FileDestination> file = FileDestination::create(name);
        ASSERT_TRUE(file.ok());
        for (std::size_t offset = 0; offset < expected.size(); ++offset) {
            file->write_at(offset, expected[offset]);
        }
        file->write_at(200'000, 0xAB);
        expected[200'000] = 0xAB;
        ASSERT_EQ(failure_of(file->close()), "ok");
    }
    ASSERT_EQ(first_mismatch(read_file(name), expected), "");

    Result<FileDestination> file = FileDestination::create(name);
    ASSERT_TRUE(file.ok());
    file->write_at(0, 0x41);
    file->write_at(1, 0x00);
    file->write_at(70'000, 0x00);
    ASSERT_EQ(failure_of(file->close()), "ok");
    Bytes gap(70'001, 0x00);
    gap[0] = 0x41;
    EXPECT_EQ(first_mismatch(read_file(name), gap), "");
}

// Offsets beyond 32 bits, on a sparse file that takes no space on disk.
TEST_F(FileLayer, ReachesOffsetsPastFourGibibytes) {
    const std::uint64_t far_offset = (std::uint64_t{1} << 32) + 7;
    {
        Result<FileDestination> file = FileDestination::create(name);
        ASSERT_TRUE(file.ok());
        file->write_at(far_offset, 0x5A);
        ASSERT_EQ(failure_of(file->close()), "ok");
    }
    EXPECT_EQ(std::filesystem::file_size(name), far_offset + 1);
    Result<FileSource> file = FileSource::open(name);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(byte_at(*file, far_offset), 0x5A);
    EXPECT_TRUE(file->at_end());
    EXPECT_EQ(byte_at(*file, far_offset - (std::uint64_t{1} << 32)), 0x00);
    EXPECT_EQ(failure_of(file->close()), "ok");
}

// Every opener gives one reason for each kind it refuses: a FIFO would block the open for ever,
// and a device holds no bytes to read back. A refused name is left as it was.
TEST_F(FileLayer, OpensOnlyRegularFiles) {
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = scratch / "folder";
    std::filesystem::create_directory(folder);
    // A running program cannot be opened for writing, not even by root.
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        std::string file_name;
        std::string source_reason;  // also the readers', who open through FileReader
        std::string destination_reason;
    } cases[] = {
        {fifo, "not a regular file", "not a regular file"},
        {"/dev/zero", "not a regular file", "not a regular file"},
        {folder, std::strerror(EISDIR), std::strerror(EISDIR)},
        {scratch / "missing", std::strerror(ENOENT), "ok"},
        {executable, "ok", std::strerror(ETXTBSY)},
    };
    const auto reason = [](const auto& result) {
        return result ? std::string("ok") : result.failure().reason;
    };
    const std::uintmax_t executable_size = std::filesystem::file_size(executable);
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.file_name);
        EXPECT_EQ(reason(FileSource::open(test_case.file_name)), test_case.source_reason);
        if (test_case.file_name != scratch / "missing") {  // creating that is the job
            EXPECT_EQ(reason(FileDestination::create(test_case.file_name)),
                      test_case.destination_reason);
        }
    }
    EXPECT_EQ(std::filesystem::file_size(executable), executable_size);
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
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
