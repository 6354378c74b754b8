// rlesample run as a real process in a scratch directory, with its standard input on a pipe.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/rle/rle_test_support.h"

namespace {

using namespace std::chrono_literals;
using rle_test::Bytes;
using rle_test::bytes_of;
using rle_test::ChildProcess;
using rle_test::first_mismatch;
using rle_test::joined;
using rle_test::read_file;
using rle_test::repeated;
using rle_test::write_file;

constexpr const char* all_five_lines =
    "Compressing...\r\nRLE\r\nDecompressing...\r\nRLE\r\nWell done...\r\n";

class Rlesample : public ::testing::Test {
protected:
    TempFolder work;    // the program's working directory
    TempFolder output;  // its standard output and error
    const std::string sample = work / "sampletxt.txt";
    const std::string stream = work / "sampletxt.rle";
    const std::string decoded = work / "sampletxt.rle.txt";

    // Runs the program to its end with `input` as the whole of its standard input.
    int run(ChildProcess& program, const std::string& input) {
        program.send(input);
        program.close_input();
        const std::optional<int> status = program.wait_for_exit(20s);
        return status.value_or(-1);
    }
    ChildProcess start() { return ChildProcess(RLESAMPLE_PATH, work.path(), output.path()); }
};

TEST_F(Rlesample, CompressesAndDecodesTheSample) {
    const Bytes content = joined({bytes_of("Hello\r\n"), repeated(600, ' '), {0x00, 0xFF}});
    write_file(sample, content);
    ChildProcess program = start();
    EXPECT_EQ(run(program, "k"), 0);
    EXPECT_EQ(program.standard_output(), all_five_lines);
    EXPECT_EQ(program.standard_error(), "");
    EXPECT_EQ(first_mismatch(read_file(decoded), content), "");
    const Bytes expected_stream = {0x01, 'H',  0x01, 'e',  0x02, 'l', 0x01, 'o',
                                   0x01, '\r', 0x01, '\n', 0xFF, ' ', 0xFF, ' ',
                                   0x5A, ' ',  0x01, 0x00, 0x01, 0xFF};
    EXPECT_EQ(first_mismatch(read_file(stream), expected_stream), "");
}

// The second run replaces both outputs, although they are longer than the new content.
TEST_F(Rlesample, ASecondRunReplacesLongerOutputs) {
    write_file(sample, repeated(5000, 'x'));
    ChildProcess first = start();
    ASSERT_EQ(run(first, ""), 0);

    write_file(sample, bytes_of("ab"));
    ChildProcess second = start();
    EXPECT_EQ(run(second, ""), 0);
    EXPECT_EQ(read_file(stream), (Bytes{0x01, 'a', 0x01, 'b'}));
    EXPECT_EQ(read_file(decoded), bytes_of("ab"));
}

TEST_F(Rlesample, CreatesAMissingSampleEmpty) {
    ChildProcess program = start();
    EXPECT_EQ(run(program, ""), 0);
    EXPECT_EQ(program.standard_output(), all_five_lines);
    EXPECT_TRUE(std::filesystem::exists(sample));
    EXPECT_EQ(read_file(sample), Bytes{});
    EXPECT_EQ(read_file(stream), (Bytes{0x00, 0x00}));
    EXPECT_EQ(read_file(decoded), Bytes{});
}

// A directory in place of an output cannot be written, also by root. The phase that fails is
// reported on one line, the phases after it are skipped, and the key is still waited for.
TEST_F(Rlesample, ReportsAnOutputItCannotWrite) {
    const std::string is_a_directory = std::strerror(EISDIR);
    struct FailureCase {
        const char* blocked_output;
        std::string standard_output;
        std::string standard_error;
    };
    const FailureCase cases[] = {
        {"sampletxt.rle", "Compressing...\r\nRLE\r\n",
         "rlesample: cannot create sampletxt.rle: " + is_a_directory + "\r\n"},
        {"sampletxt.rle.txt", "Compressing...\r\nRLE\r\nDecompressing...\r\nRLE\r\n",
         "rlesample: cannot create sampletxt.rle.txt: " + is_a_directory + "\r\n"},
    };
    for (const FailureCase& test_case : cases) {
        SCOPED_TRACE(test_case.blocked_output);
        std::filesystem::remove_all(stream);
        std::filesystem::remove_all(decoded);
        write_file(sample, bytes_of("AAB"));
        write_file(decoded, bytes_of("left from before"));
        std::filesystem::remove(work / test_case.blocked_output);
        std::filesystem::create_directory(work / test_case.blocked_output);

        ChildProcess program = start();
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(program.wait_for_exit(0ms)) << "ended before a key was pressed";
        EXPECT_EQ(run(program, "k"), 1);
        EXPECT_EQ(program.standard_output(), test_case.standard_output);
        EXPECT_EQ(program.standard_error(), test_case.standard_error);
        if (std::filesystem::is_regular_file(decoded)) {
            EXPECT_EQ(read_file(decoded), bytes_of("left from before"));
        }
    }
}

// Also when the link dangles: creating the stream through it would create the sample, and
// the round trip would end "Well done..." on a sample it had changed.
TEST_F(Rlesample, RefusesAStreamThatIsTheSample) {
    for (const bool sample_exists : {true, false}) {
        SCOPED_TRACE(sample_exists ? "sample exists" : "sample missing");
        std::filesystem::remove(sample);
        std::filesystem::remove(stream);
        if (sample_exists) {
            write_file(sample, bytes_of("keep me"));
        }
        std::filesystem::create_symlink("sampletxt.txt", stream);
        ChildProcess program = start();
        EXPECT_EQ(run(program, ""), 1);
        EXPECT_EQ(program.standard_output(), "Compressing...\r\nRLE\r\n");
        EXPECT_EQ(program.standard_error(),
                  "rlesample: sampletxt.rle is the same file as sampletxt.txt; it was left "
                  "untouched\r\n");
        EXPECT_EQ(std::filesystem::exists(sample), sample_exists);
        if (sample_exists) {
            EXPECT_EQ(read_file(sample), bytes_of("keep me"));
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(decoded)));
    }
}

// On a pipe, the program waits for one byte, and ends as soon as it comes.
TEST_F(Rlesample, WaitsForOneByteOfInput) {
    ChildProcess program = start();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(program.standard_output(), all_five_lines);
    EXPECT_FALSE(program.wait_for_exit(0ms)) << "ended before a key was pressed";
    program.send("k");
    EXPECT_EQ(program.wait_for_exit(20s), std::optional<int>(0));
}

}  // namespace
