/*
 * Tests a run-length codec whose stream is a sequence of two-byte records, a count and then the
 * value it repeats. One group passes files in a scratch folder through the codec, or plain and
 * expected bytes through its in-memory form, and compares the results with tables or with the
 * generated source. Another group checks what a refused or failed call reports and which files it
 * leaves alone. The loop test replaces files with small counting types, so that reads and writes
 * can be counted exactly. The file size test runs the codec in a child process under a resource
 * limit.
 */
#include "rle/rle.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include "tests/rle/rle_test_support.h"
#include "tests/support/process_io.h"

namespace {

using rle_test::Bytes;
using rle_test::bytes_of;
using rle_test::first_mismatch;
using rle_test::joined;
using rle_test::read_file;
using rle_test::repeated;
using rle_test::write_file;

// googletest builds a new fixture for each test, so nothing carries over between tests; a test
// writes the files it needs first, and some rely on a name not existing yet.
class RleCodec : public ::testing::Test {
protected:
    TempFolder scratch;
    // Members are initialised in declaration order, so scratch has to stay above the names built
    // from it.
    const std::string plain = scratch / "plain";
    const std::string stream = scratch / "stream";
    const std::string decoded = scratch / "decoded";
};

// The expected stream is used twice: it is compared with what the encoder produced, and it is the
// input of the in-memory decoder.
struct EncodeCase {
    const char* name;
    Bytes source;
    Bytes stream;
};

TEST_F(RleCodec, EncodesEachSourceAndDecodesItBack) {
    Bytes ascending;
    Bytes ascending_stream;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
    for (int value = 0; value < 256; ++value) {
        ascending.push_back(static_cast<std::uint8_t>(value));
        ascending_stream.insert(ascending_stream.end(), {1, static_cast<std::uint8_t>(value)});
    }
    // A run longer than 255 is split, full records first: 600 is 255 + 255 + 90, which gives FF 41
    // FF 41 5A 41. An empty source still gives one record, 00 00, whose count of 0 decodes to
    // nothing.
    const EncodeCase cases[] = {
        {"empty", {}, {0x00, 0x00}},
        {"one byte", {0x41}, {0x01, 0x41}},
        {"AB", bytes_of("AB"), {0x01, 0x41, 0x01, 0x42}},
        {"AAB", bytes_of("AAB"), {0x02, 0x41, 0x01, 0x42}},
        {"AAA", bytes_of("AAA"), {0x03, 0x41}},
        {"AABBBC", bytes_of("AABBBC"), {0x02, 0x41, 0x03, 0x42, 0x01, 0x43}},
        {"Hello", bytes_of("Hello"), {0x01, 0x48, 0x01, 0x65, 0x02, 0x6C, 0x01, 0x6F}},
        {"zero is a value", {0x00, 0x00, 0x01}, {0x02, 0x00, 0x01, 0x01}},
        {"no equal neighbours", ascending, ascending_stream},
        {"run of 255", repeated(255, 0x41), {0xFF, 0x41}},
        {"run of 256", repeated(256, 0x41), {0xFF, 0x41, 0x01, 0x41}},
        {"run of 510", repeated(510, 0x41), {0xFF, 0x41, 0xFF, 0x41}},
        {"run of 600", repeated(600, 0x41), {0xFF, 0x41, 0xFF, 0x41, 0x5A, 0x41}},
        {"long run then another",
         joined({repeated(256, 0x00), repeated(3, 0xFF)}),
         {0xFF, 0x00, 0x01, 0x00, 0x03, 0xFF}},
    };
    for (const EncodeCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // The three files are reused from case to case, so a case may also have to shorten what
        // the one before left: the 512-byte stream of the ascending values is followed by a 2-byte
        // one.
        write_file(plain, test_case.source);
        ASSERT_TRUE(rle_compress(plain, stream).ok());
        EXPECT_EQ(first_mismatch(read_file(stream), test_case.stream), "");
        ASSERT_TRUE(rle_decompress(stream, decoded).ok());
        EXPECT_EQ(first_mismatch(read_file(decoded), test_case.source), "");

        Bytes in_memory{0xEE};  // replaced, not appended to
        rle_compress_bytes(test_case.source, in_memory);
        EXPECT_EQ(first_mismatch(in_memory, test_case.stream), "");
        // The buffer still holds the encoded bytes here, so decoding has to replace its content
        // too.
        EXPECT_TRUE(rle_decompress_bytes(test_case.stream, in_memory));
        EXPECT_EQ(first_mismatch(in_memory, test_case.source), "");
    }
}

// The decoded bytes are expected even where the status is an error: a truncated stream still
// yields its complete records.
struct DecodeCase {
    const char* name;
    Bytes stream;
    Bytes decoded;
    RleStatus status;
};

TEST_F(RleCodec, DecodesAnyStream) {
    // The count 0x80 must give 128 bytes, which a signed byte would turn into a negative number.
    // In 02 41 05 the first record gives AA, then the 05 has no value byte, so the result is AA
    // together with truncated_stream.
    const DecodeCase cases[] = {
        {"empty stream", {}, {}, RleStatus::ok},
        {"counts of 0 add nothing",
         {0x00, 0x41, 0x02, 0x42, 0x00, 0x00},
         {0x42, 0x42},
         RleStatus::ok},
        {"same value twice makes one run",
         {0x02, 0x41, 0x03, 0x41},
         repeated(5, 0x41),
         RleStatus::ok},
        {"count is unsigned", {0x80, 0x7A}, repeated(128, 0x7A), RleStatus::ok},
        {"255 zero bytes", {0xFF, 0x00}, repeated(255, 0x00), RleStatus::ok},
        {"odd length", {0x02, 0x41, 0x05}, {0x41, 0x41}, RleStatus::truncated_stream},
        {"lone count byte", {0x05}, {}, RleStatus::truncated_stream},
    };
    for (const DecodeCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        write_file(stream, test_case.stream);
        const RleResult result = rle_decompress(stream, decoded);
        EXPECT_EQ(result.status, test_case.status);
        // Checked before the status is looked at, so the output is compared for truncated streams
        // as well.
        EXPECT_EQ(first_mismatch(read_file(decoded), test_case.decoded), "");
        if (test_case.status == RleStatus::truncated_stream) {
            // The fault lies in the input, so the failure must name the stream and not the
            // destination.
            EXPECT_EQ(result.failure.subject, stream);
            const std::string message = failure_text(result.failure);
            EXPECT_NE(message.find("truncated"), std::string::npos) << message;
        }

        // The marker byte must vanish even when nothing is decoded, as for the empty stream and
        // the lone count byte.
        Bytes in_memory{0xEE};
        EXPECT_EQ(rle_decompress_bytes(test_case.stream, in_memory),
                  test_case.status == RleStatus::ok);
        EXPECT_EQ(first_mismatch(in_memory, test_case.decoded), "");
    }
}

// Both destinations start at 1000 bytes and must end at 6 and 3; any old 0x55 left behind the new
// content would make the comparison fail.
TEST_F(RleCodec, ReplacesALongerDestination) {
    write_file(stream, repeated(1000, 0x55));
    write_file(decoded, repeated(1000, 0x55));
    write_file(plain, bytes_of("xyz"));

    ASSERT_TRUE(rle_compress(plain, stream).ok());
    EXPECT_EQ(read_file(stream), (Bytes{0x01, 'x', 0x01, 'y', 0x01, 'z'}));
    ASSERT_TRUE(rle_decompress(stream, decoded).ok());
    EXPECT_EQ(read_file(decoded), bytes_of("xyz"));
}

TEST_F(RleCodec, CreatesAMissingSourceEmpty) {
    ASSERT_TRUE(rle_compress(plain, stream).ok());
    EXPECT_TRUE(std::filesystem::exists(plain));
    EXPECT_EQ(read_file(plain), Bytes{});
    EXPECT_EQ(read_file(stream), (Bytes{0x00, 0x00}));

    // The compression above created the stream, so it is removed to make the source missing for
    // the other direction too. A created stream has no bytes at all, unlike the 00 00 of an
    // encoded empty source, and both decode to nothing.
    std::filesystem::remove(stream);
    ASSERT_TRUE(rle_decompress(stream, decoded).ok());
    EXPECT_TRUE(std::filesystem::exists(stream));
    EXPECT_EQ(read_file(decoded), Bytes{});
}

// Either direction would empty the file before reading it; it must stay as it was.
TEST_F(RleCodec, RefusesTheSameFileUnderAnyName) {
    const Bytes content = bytes_of("AAAB");
    write_file(plain, content);
    std::filesystem::create_hard_link(plain, scratch / "hard link");
    std::filesystem::create_symlink(plain, scratch / "symbolic link");
    const std::string other_names[] = {
        plain,
        (scratch.path() / "." / "plain").string(),
        scratch / "hard link",
        scratch / "symbolic link",
    };
    for (const std::string& other_name : other_names) {
        SCOPED_TRACE(other_name);
        for (const auto codec : {rle_compress, rle_decompress}) {
            // The same file is the source in both directions; for decompression its text merely
            // stands where a stream would, since the call must be refused whatever the content.
            const RleResult result = codec(plain, other_name);
            EXPECT_EQ(result.status, RleStatus::same_file);
            // The failure carries the destination as the caller spelled it, not the source's name
            // or a resolved path.
            EXPECT_EQ(result.failure.subject, other_name);
            EXPECT_EQ(read_file(plain), content);
        }
    }
}

// A link to a source that does not exist yet: creating the destination would create the source.
TEST_F(RleCodec, RefusesALinkToAMissingSource) {
    // A relative link target is resolved from the link's own folder, so this points at the plain
    // file in the scratch folder.
    std::filesystem::create_symlink("plain", stream);
    for (const auto codec : {rle_compress, rle_decompress}) {
        const RleResult result = codec(plain, stream);
        EXPECT_EQ(result.status, RleStatus::same_file);
        EXPECT_EQ(failure_text(result.failure),
                  stream + " is the same file as " + plain + "; it was left untouched");
        // A missing source is normally created empty, so this also shows that the refusal comes
        // before that step.
        EXPECT_FALSE(std::filesystem::exists(plain));
        // is_symlink looks at the link itself; exists would follow it to the missing target and
        // return false.
        EXPECT_TRUE(std::filesystem::is_symlink(stream));
    }
}

TEST_F(RleCodec, NamesTheFileThatFailsAndWhy) {
    const std::string directory = scratch / "a directory";
    std::filesystem::create_directory(directory);
    write_file(plain, bytes_of("AB"));
    write_file(stream, {0x01, 0x41});
    // Copied into a string because a later strerror call may overwrite the buffer it returns.
    const std::string is_a_directory = std::strerror(EISDIR);

    struct FailureCase {
        const char* name;
        RleResult result;
        std::string file_at_fault;
    };
    // The codec calls run while this array is built, in the order written. The stream is therefore
    // decompressed before the third case names it as a destination.
    const FailureCase cases[] = {
        {"compress to a directory", rle_compress(plain, directory), directory},
        {"decompress to a directory", rle_decompress(stream, directory), directory},
        {"compress from a directory", rle_compress(directory, stream), directory},
        {"decompress from a directory", rle_decompress(directory, decoded), directory},
    };
    for (const FailureCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        EXPECT_EQ(test_case.result.status, RleStatus::file_failed);
        EXPECT_EQ(test_case.result.failure.subject, test_case.file_at_fault);
        const std::string message = failure_text(test_case.result.failure);
        EXPECT_NE(message.find(test_case.file_at_fault), std::string::npos) << message;
        EXPECT_NE(message.find(is_a_directory), std::string::npos) << message;
    }
}

// A source that counts its reads and a sink that fails from its `writes_allowed`-th write on,
// to show how far the loops go after a write failed.
struct CountingSource {
    Bytes bytes;
    std::uint64_t position = 0;
    std::uint64_t reads = 0;
};

// Past the end the byte reads as 0 and the position becomes the offset asked for, so at_end stays
// true there. A read at a lower offset moves the position back.
void read_byte(CountingSource& source, std::uint64_t offset, std::uint8_t& byte) {
    ++source.reads;
    byte = offset < source.bytes.size() ? source.bytes[offset] : 0;
    source.position = offset < source.bytes.size() ? offset + 1 : offset;
}

bool at_end(const CountingSource& source) {
    return source.position >= source.bytes.size();
}

struct FailingSink {
    std::uint64_t writes_allowed = 0;
    std::uint64_t writes = 0;
};

// With writes_allowed at 1 the first write succeeds and the second fails. Attempts are still
// counted after a failure, so a loop that carried on would show up in the total.
bool write_byte(FailingSink& sink, std::uint64_t, std::uint8_t) {
    ++sink.writes;
    return sink.writes <= sink.writes_allowed;
}

TEST(RleLoops, StopReadingOnceAWriteFailed) {
    Bytes no_equal_neighbours(10000);
    for (std::size_t offset = 0; offset < no_equal_neighbours.size(); ++offset) {
        // The cast wraps 255 to 0, so neighbours differ there as well and each byte needs a record
        // of its own.
        no_equal_neighbours[offset] = static_cast<std::uint8_t>(offset);
    }
    // An allowance of 0 fails on the first count byte, 1 on the value byte that follows it, and
    // 100 on the count byte of the 51st record.
    for (const std::uint64_t writes_allowed : {0u, 1u, 100u}) {
        SCOPED_TRACE("writes allowed: " + std::to_string(writes_allowed));
        CountingSource plain_source{no_equal_neighbours};
        FailingSink stream_sink{writes_allowed};
        rle_encode(plain_source, stream_sink);
        EXPECT_EQ(stream_sink.writes, writes_allowed + 1);
        // A record takes two writes, and the encoder must read one byte further to know that a run
        // has ended. With 100 writes allowed, 50 records go out and the 51st needs bytes 51 and
        // 52, so the bound is 100 / 2 + 2 = 52.
        EXPECT_LE(plain_source.reads, writes_allowed / 2 + 2);

        CountingSource stream_source{repeated(10000, 0xFF)};
        FailingSink plain_sink{writes_allowed};
        rle_decode(stream_source, plain_sink);
        EXPECT_EQ(plain_sink.writes, writes_allowed + 1);
        // One record of two reads feeds 255 writes, so for each of these allowances the bound is
        // the two reads of the first record.
        EXPECT_LE(stream_source.reads, 2 * (writes_allowed / 255 + 1));
    }
}

// With the process's file size limit below the stream's size, a write fails with EFBIG (the
// limit's signal ignored), as on a full file system. The codec reports it, leaves what it wrote
// before, and has read little more of its source than it could write.
TEST_F(RleCodec, StopsReadingWhenTheDestinationCannotGrow) {
    if (!bytes_read_by_process()) {
        GTEST_SKIP() << "this system does not count the bytes a process reads";
    }
    constexpr std::uint64_t file_size_limit = 1024 * 1024;
    // Far more than the limit, so that a codec which read its whole source after the failure would
    // go well over the threshold tested in the child.
    constexpr std::uint64_t source_size = 16 * file_size_limit;
    Bytes no_equal_neighbours(source_size);
    for (std::size_t offset = 0; offset < no_equal_neighbours.size(); ++offset) {
        no_equal_neighbours[offset] = static_cast<std::uint8_t>(offset);
    }
    write_file(plain, no_equal_neighbours);
    write_file(stream, repeated(source_size, 0xFF));  // 255 bytes for every 2

    struct LimitCase {
        const char* name;
        RleResult (*codec)(const std::string&, const std::string&);
        std::string source;
        std::string destination;
    };
    const LimitCase cases[] = {
        {"compress", rle_compress, plain, scratch / "limited stream"},
        {"decompress", rle_decompress, stream, scratch / "limited plain"},
    };
    for (const LimitCase& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // In a child, so that the limit and the ignored signal end with it. Its exit status says
        // what went wrong: 1 the result, 2 how much it read.
        const pid_t child = ::fork();
        // Each path through the child ends in _exit, so it neither returns into the test loop nor
        // runs the exit handlers inherited from the test program. Status 3 means that the limit
        // could not be set.
        if (child == 0) {
            const rlimit limit{file_size_limit, file_size_limit};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(3);
            }
            const std::uint64_t read_before = *bytes_read_by_process();
            const RleResult result = test_case.codec(test_case.source, test_case.destination);
            // Filling 1 MiB takes about 512 KiB of source when compressing and about 8 KiB when
            // decompressing (4113 records of 255 bytes), so the 2 MiB threshold leaves room for
            // reading ahead in blocks.
            const std::uint64_t read = *bytes_read_by_process() - read_before;
            const std::string expected =
                "cannot write " + test_case.destination + ": " + std::strerror(EFBIG);
            if (result.status != RleStatus::file_failed ||
                result.failure.subject != test_case.destination ||
                failure_text(result.failure) != expected) {
                ::_exit(1);
            }
            ::_exit(read > 2 * file_size_limit ? 2 : 0);
        }
        // If fork fails, child is -1, and waitpid can return that same -1 when there is no child
        // to wait for. This starting value does not count as a normal exit on Linux, so the
        // WIFEXITED check still fails the test.
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 2: read on after the failure";
        EXPECT_LE(std::filesystem::file_size(test_case.destination), file_size_limit);
    }
}

// Runs near the count field's limit, runs that continue with the same value, and stretches
// where no byte equals its neighbour; each stream must also be the shortest of its kind: every
// count at least 1, and a record's value repeated only after a full count of 255.
TEST_F(RleCodec, RoundTripsGeneratedSources) {
    // The fixed seed makes a failing trial repeatable with the same standard library;
    // uniform_int_distribution may map the same random numbers differently in another one.
    std::mt19937 random(20240601);
    const std::size_t special_lengths[] = {1, 2, 254, 255, 256, 509, 510, 511, 512, 765, 766};
    for (int trial = 0; trial < 200; ++trial) {
        Bytes source;
        const int pieces = std::uniform_int_distribution<int>(0, 12)(random);
        for (int piece = 0; piece < pieces; ++piece) {
            // Adjoining pieces with the same value merge into one run: 254 and then 2 of them must
            // be encoded as 256, a record of 255 and one of 1.
            const auto value = static_cast<std::uint8_t>(random() % 4);  // neighbours often equal
            switch (random() % 3) {
                case 0:
                    // The 11 is the number of entries in special_lengths and has to change with
                    // it.
                    source.resize(source.size() + special_lengths[random() % 11], value);
                    break;
                case 1:
                    source.resize(source.size() + random() % 2000, value);
                    break;
                default:
                    for (std::size_t i = random() % 64; i > 0; --i) {
                        source.push_back(static_cast<std::uint8_t>(random()));
                    }
            }
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        write_file(plain, source);
        ASSERT_TRUE(rle_compress(plain, stream).ok());
        ASSERT_TRUE(rle_decompress(stream, decoded).ok());
        ASSERT_EQ(first_mismatch(read_file(decoded), source), "");

        const Bytes records = read_file(stream);
        // The stream of an empty source is the single record 00 00, the one case where a count of
        // 0 is right, so the checks below do not apply.
        if (source.empty()) {
            continue;
        }
        // Reading a value at offset + 1 relies on an even length, which the successful
        // decompression above has shown. FF 41 01 41 passes because the first count is full, while
        // 02 41 03 41 would fail at offset 2.
        for (std::size_t offset = 0; offset < records.size(); offset += 2) {
            ASSERT_GE(records[offset], 1) << "record at " << offset;
            if (offset >= 2 && records[offset - 2] != 255) {
                ASSERT_NE(records[offset + 1], records[offset - 1]) << "record at " << offset;
            }
        }
    }
}

}  // namespace
