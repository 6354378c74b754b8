// The file, console and codec layers through the Windows system calls beneath them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/files/file.h"
#include "platform/files/file_in_progress.h"
#include "rle/rle.h"
#include "tests/support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using test_files::Bytes;
using test_files::read_file;
using test_files::write_file;

// A folder of its own for each test, removed after it.
class WindowsLayers : public ::testing::Test {
protected:
    // The folder's name comes from the test's own, such as
    // "kurvolino-CodecRoundTripsThroughFiles", and so is the same on every run. Whatever an
    // earlier run left there is removed first, since OpensOnlyRegularFiles counts the folder's
    // entries.
    WindowsLayers() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / ("kurvolino-" + std::string(test->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // The overload with an error code keeps a failed removal from throwing out of a destructor;
    // the test's result stands either way.
    ~WindowsLayers() override {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // An empty name gives the folder with a separator at its end, which OpensOnlyRegularFiles uses
    // to append a name of its own.
    std::string name(const char* file_name) const { return (folder / file_name).string(); }

    fs::path folder;
};

// Bytes that a text-mode file would change: LF, CR LF and Ctrl+Z, which ends a text file.
const Bytes text_mode_bytes = {'a', '\n', 'b', '\r', '\n', 0x1A, 'c', 0};

// Near and far writes alternate, so each one jumps about 200,000 bytes from the last and none can
// rely on the position the previous one left.
TEST_F(WindowsLayers, WritesAndReadsAtAnyOffsetInBinary) {
    const std::string file_name = name("positions");
    constexpr std::uint64_t far_offset = 200'000;  // past the first window and the end
    {
        Result<FileDestination> file = FileDestination::create(file_name);
        ASSERT_TRUE(file.ok());
        for (std::size_t index = 0; index < text_mode_bytes.size(); ++index) {
            EXPECT_TRUE(file->write_at(index, text_mode_bytes[index]));
            EXPECT_TRUE(file->write_at(far_offset + index, text_mode_bytes[index]));
        }
        ASSERT_TRUE(file->close().ok());
    }
    // The gap nobody wrote, offsets 8 to 199,999, must read as zeros, in a file of 200,008 bytes.
    Bytes expected(far_offset + text_mode_bytes.size(), 0);
    std::copy(text_mode_bytes.begin(), text_mode_bytes.end(), expected.begin());
    std::copy(text_mode_bytes.begin(), text_mode_bytes.end(), expected.begin() + far_offset);
    EXPECT_EQ(read_file(file_name), expected);

    Result<FileSource> file = FileSource::open(file_name);
    ASSERT_TRUE(file.ok());
    // 0xEE is not among the bytes written, so a first read that left it untouched would show.
    std::uint8_t byte = 0xEE;
    for (std::size_t index = 0; index < text_mode_bytes.size(); ++index) {
        file->read_at(far_offset + index, byte);
        EXPECT_EQ(byte, text_mode_bytes[index]) << "offset " << far_offset + index;
        file->read_at(index, byte);
        EXPECT_EQ(byte, text_mode_bytes[index]) << "offset " << index;
    }
    // Having read the last byte, at 200,007, does not count as the end. The read at 200,008, one
    // past it, gives 0 and does.
    EXPECT_FALSE(file->at_end());
    file->read_at(expected.size(), byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(file->at_end());
    EXPECT_TRUE(file->close().ok());
}

// Both files hold the same single byte, so equal contents cannot pass for the same file.
TEST_F(WindowsLayers, TellsTheSameFileByVolumeAndIndex) {
    write_file(name("file"), {1});
    write_file(name("other"), {1});
    ASSERT_NE(CreateHardLinkA(name("hard link").c_str(), name("file").c_str(), nullptr), 0);
    // The missing names have no volume or index to compare, so their answer has to come from the
    // paths, with "." resolved. The folder "elsewhere" is never made: Windows takes ".." away from
    // the text of a path before it looks for the file.
    const struct {
        std::string first, second;
        bool same;
    } cases[] = {
        {name("file"), name("file"), true},
        {name("file"), (folder / "." / "FILE").string(), true},  // case-blind names
        {name("file"), (folder / "elsewhere" / ".." / "file").string(), true},
        {name("file"), name("hard link"), true},
        {name("file"), name("other"), false},
        {name("missing"), (folder / "." / "missing").string(), true},
        {name("missing"), name("also missing"), false},
    };
    for (const auto& names : cases) {
        EXPECT_EQ(file_same_as(names.first, names.second), names.same)
            << names.first << " and " << names.second;
    }
}

// Only regular files, and no name Windows keeps no file under: those are refused with the
// reason, not the system's odd errors for them (Wine's "Bad file descriptor" for CON), whether
// read, written or written whole, and nothing is left in the folder.
TEST_F(WindowsLayers, OpensOnlyRegularFiles) {
    fs::create_directories(folder / "folder");
    const std::string characters = "Windows allows none of < > : \" | ? * in a name";
    const std::string ending = "Windows allows no name that ends in a space or a dot";
    // Device names are reserved with an extension and inside a folder too, hence con.txt. "a:b"
    // would otherwise name a stream "b" of a file "a". The last case has a sound file name under a
    // folder name ending in a space, so each part of the path counts.
    const struct {
        std::string file_name;
        std::string reason;
    } cases[] = {
        {name("folder"), "Is a directory"},
        {"NUL", "not a regular file"},
        {"CON", "not a regular file"},
        {name("con.txt"), "not a regular file"},
        {name("") + "com\u00b9.txt", "not a regular file"},  // (UTF-8, as the layer takes names)
        {name("a:b"), characters},
        {name("what?"), characters},
        {name("trailing "), ending},
        {name("dot."), ending},
        {(folder / "folder " / "file").string(), ending},
    };
    for (const auto& refused : cases) {
        Result<FileSource> source = FileSource::open(refused.file_name);
        ASSERT_FALSE(source.ok()) << refused.file_name;
        EXPECT_EQ(source.failure().reason, refused.reason) << refused.file_name;

        Result<FileDestination> destination = FileDestination::create(refused.file_name);
        ASSERT_FALSE(destination.ok()) << refused.file_name;
        EXPECT_EQ(destination.failure().reason, refused.reason) << refused.file_name;

        // The whole message is compared here, for example "cannot write NUL: not a regular file".
        const Result<> written = write_whole_file(refused.file_name, Bytes{1});
        ASSERT_FALSE(written.ok()) << refused.file_name;
        EXPECT_EQ(failure_text(written.failure()),
                  "cannot write " + refused.file_name + ": " + refused.reason);
    }
    // The one entry left is "folder" itself: no temporary, no "a" from "a:b" and no "trailing"
    // with its space dropped.
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(WindowsLayers, CodecRoundTripsThroughFiles) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    Bytes random_bytes(150'000);
    for (std::uint8_t& byte : random_bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    // 300 is more than one byte can count and 70,000 more than two can; the longer run is of
    // Ctrl+Z, which text mode would take for the end.
    Bytes long_runs(300, 'a');
    long_runs.insert(long_runs.end(), 70'000, 0x1A);
    const Bytes inputs[] = {{}, text_mode_bytes, long_runs, random_bytes};
    for (const Bytes& input : inputs) {
        write_file(name("plain"), input);
        ASSERT_TRUE(rle_compress(name("plain"), name("stream")).ok());
        ASSERT_TRUE(rle_decompress(name("stream"), name("decoded")).ok());
        // The stream is compared with the one made in memory, as a round trip alone would miss a
        // change that decompressing undoes.
        Bytes expected_stream;
        rle_compress_bytes(input, expected_stream);
        EXPECT_EQ(read_file(name("stream")), expected_stream) << input.size() << " bytes";
        EXPECT_EQ(read_file(name("decoded")), input) << input.size() << " bytes";
    }
}

// The second spelling differs in case and has a "." in it, so comparing the strings would not find
// the match. The contents are checked too, because opening the destination before refusing would
// have emptied the file.
TEST_F(WindowsLayers, RefusesToCompressAFileIntoItself) {
    write_file(name("plain"), {'a', 'a'});
    EXPECT_FALSE(rle_compress(name("plain"), (folder / "." / "PLAIN").string()).ok());
    EXPECT_EQ(read_file(name("plain")), (Bytes{'a', 'a'}));
}

// A console line is the text and CR LF, byte for byte: standard output is binary.
TEST_F(WindowsLayers, PrintsLinesWithOneCarriageReturn) {
    const std::string file_name = name("stdout");
    // Anything still buffered goes to the real output now, or it would end up in the file ahead of
    // the lines.
    std::fflush(stdout);
    const int saved_output = _dup(_fileno(stdout));
    // Binary here as well, so that this descriptor adds no carriage returns of its own.
    const int file = _open(file_name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0666);
    ASSERT_GE(file, 0);
    _dup2(file, _fileno(stdout));
    const bool printed = console_print_line("Compressing...").ok() && console_print_line("").ok();
    // Put back before the checks, so that their messages reach the real output. Nothing is flushed
    // in between: console_print_line must have delivered its bytes by the time it returns.
    _dup2(saved_output, _fileno(stdout));
    _close(file);
    _close(saved_output);
    EXPECT_TRUE(printed);
    // 18 bytes: 14 of text and two line ends. In text mode each end would become CR CR LF.
    const std::string expected = "Compressing...\r\n\r\n";
    EXPECT_EQ(read_file(file_name), Bytes(expected.begin(), expected.end()));
}

// Standard input a pipe: one byte ends the wait and only that byte is taken; the end of the
// input ends it too.
TEST_F(WindowsLayers, KeyWaitOnAPipeTakesOneByte) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_NE(CreatePipe(&read_end, &write_end, nullptr, 0), 0);
    const HANDLE saved_input = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, read_end);
    DWORD written = 0;
    // Both bytes are in the pipe before the wait starts, so a wait that read ahead would take the
    // 'b' as well.
    WriteFile(write_end, "ab", 2, &written, nullptr);
    console_wait_for_key();
    char rest = 0;
    DWORD count = 0;
    ReadFile(read_end, &rest, 1, &count, nullptr);
    EXPECT_EQ(rest, 'b');
    // This is the pipe's only write end, and closing it is what ends the input. It must come
    // before the second wait, which would otherwise block on the empty pipe.
    CloseHandle(write_end);
    console_wait_for_key();
    // Restored before the pipe is closed, so that standard input is never a closed handle.
    SetStdHandle(STD_INPUT_HANDLE, saved_input);
    CloseHandle(read_end);
}

}  // namespace
