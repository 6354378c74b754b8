// The frame renderer's arithmetic: which frames the ranges hold, how many, and which samples
// of the music go with a run of them; and files that are written whole or not at all.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/file_in_progress.h"
#include "programs/scrolldemo-frames/frame_music.h"
#include "programs/scrolldemo-frames/frame_ranges.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

std::vector<FrameRange> ranges_of(const std::vector<std::string>& arguments) {
    std::vector<FrameRange> ranges;
    for (const std::string& argument : arguments) {
        FrameRange range;
        EXPECT_EQ(parse_frames(argument, range), std::nullopt) << argument;
        ranges.push_back(range);
    }
    return ranges;
}

// The count the slow way: every frame visited.
std::uint64_t frames_visited(const std::vector<FrameRange>& ranges) {
    std::uint64_t count = 0;
    for (auto frame = next_frame(ranges, -1); frame; frame = next_frame(ranges, *frame)) {
        ++count;
    }
    return count;
}

TEST(FrameRanges, CountMatchesTheFramesVisited) {
    const std::vector<std::vector<std::string>> cases = {
        {"5"},
        {"3", "3", "1..2", "2..3"},
        {"0..12:4", "0..12:6", "5"},
        {"0..1000:2", "0..1000:3", "0..1000:5", "1..999:7"},
        {"1..997:6", "4..1000:10", "10..20"},
        {"0..100:7", "50..60", "61..70", "3..1000:49"},
        {"7..7:5", "7..300:5", "8..300:5"},
        {"0..10:1000", "2..3"},
        {"0..500:4", "2..500:6"},
        {"1..500:4", "2..500:4"},
    };
    for (const auto& arguments : cases) {
        const std::vector<FrameRange> ranges = ranges_of(arguments);
        EXPECT_EQ(count_frames(ranges), frames_visited(ranges))
            << ::testing::PrintToString(arguments);
    }
}

// Up to the frame 2^63 - 1: counted at once, and stepping past it forms no larger number.
TEST(FrameRanges, TheTopOfTheRange) {
    EXPECT_EQ(count_frames(ranges_of({"0..9223372036854775807"})), std::uint64_t{1} << 63);
    EXPECT_EQ(count_frames(ranges_of({"0..9223372036854775807:2", "0..9223372036854775807:3"})),
              // ⌈2^63 / 2⌉ + ⌈2^63 / 3⌉ − ⌈2^63 / 6⌉
              4611686018427387904u + 3074457345618258603u - 1537228672809129302u);
    const std::vector<FrameRange> top =
        ranges_of({"0", "9223372036854775806..9223372036854775807"});
    EXPECT_EQ(count_frames(top), 3u);
    EXPECT_EQ(next_frame(top, 0), largest - 1);
    EXPECT_EQ(next_frame(top, largest - 1), largest);
    EXPECT_EQ(next_frame(top, largest), std::nullopt);
    EXPECT_EQ(next_frame(ranges_of({"9223372036854775800..9223372036854775807:5"}), largest - 7),
              largest - 2);
}

TEST(FrameRanges, MusicWantsOneRunOfFrames) {
    const struct {
        std::vector<std::string> frames;
        std::optional<std::string> refusal;
        std::int64_t first;
        std::int64_t last;
    } cases[] = {
        {{"0..599"}, std::nullopt, 0, 599},
        {{"600..1199", "0..599"}, std::nullopt, 0, 1199},
        {{"5", "3..4", "4..10", "2..10:100"}, std::nullopt, 2, 10},
        {{"7..9:5"}, std::nullopt, 7, 7},
        {{"0..10:2"}, "--music wants consecutive frames, not a STEP of 2", 0, 0},
        {{"0..10", "12"}, "--music wants consecutive frames, but frame 11 is not asked for", 0, 0},
    };
    for (const auto& item : cases) {
        FrameRange run;
        const auto refusal = consecutive_frames(ranges_of(item.frames), run);
        EXPECT_EQ(refusal, item.refusal) << ::testing::PrintToString(item.frames);
        if (!item.refusal) {
            EXPECT_EQ(run.first, item.first);
            EXPECT_EQ(run.last, item.last);
        }
    }
}

TEST(FrameMusic, SamplesOfARunOfFrames) {
    const struct {
        FrameRange run;
        int fps;
        int rate;
        std::int64_t first;
        std::int64_t end;
    } cases[] = {
        {{0, 599, 1}, 60, 48000, 0, 480000},
        {{0, 0, 1}, 60, 8000, 0, 133},      // 133.3
        {{1, 1, 1}, 60, 8000, 133, 267},    // 133.3 to 266.7
        {{1, 2, 1}, 2, 8001, 4001, 12002},  // halves go up: 4000.5 to 12001.5
        {{3, 3, 1}, 7, 11025, 4725, 6300},
        {{0, 29, 1}, 30, 44100, 0, 44100},
        // The longest run a WAV file holds at 8000 Hz and 1 frame a second: 134217 s.
        {{0, 134216, 1}, 1, 8000, 0, 1073736000},
    };
    for (const auto& item : cases) {
        const auto span = frame_samples(item.run, item.fps, item.rate);
        ASSERT_TRUE(span) << item.run.first << ".." << item.run.last;
        EXPECT_EQ(span->first, item.first) << item.run.first << ".." << item.run.last;
        EXPECT_EQ(span->end, item.end) << item.run.first << ".." << item.run.last;
    }
    // One frame more than a WAV file holds, and the top of the frame numbers.
    EXPECT_EQ(frame_samples({0, 134217, 1}, 1, 8000), std::nullopt);
    EXPECT_EQ(frame_samples({largest, largest, 1}, 1, 192000), std::nullopt);
}

// Consecutive runs share their boundary sample, whatever the rounding.
TEST(FrameMusic, ConsecutiveRunsJoin) {
    for (const int fps : {7, 24, 60, 144}) {
        for (const int rate : {8000, 11025, 44100, 48000}) {
            for (std::int64_t boundary = 1; boundary < 200; boundary += 13) {
                const auto before = frame_samples({0, boundary - 1, 1}, fps, rate);
                const auto after = frame_samples({boundary, boundary + 50, 1}, fps, rate);
                ASSERT_TRUE(before && after);
                EXPECT_EQ(before->end, after->first) << fps << " " << rate << " " << boundary;
            }
        }
    }
}

class FileInProgressTest : public ::testing::Test {
protected:
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

    TempFolder temp_{"frame-files"};
    fs::path folder_ = temp_.path();
};

TEST_F(FileInProgressTest, OnlyTheFinishedFileIsSeen) {
    const std::string name = (folder_ / "frame.raw").string();
    const std::vector<unsigned char> bytes = {1, 2, 3};
    {
        FileInProgress file(name);
        ASSERT_TRUE(file.status());
        ASSERT_TRUE(file.write(bytes));
        EXPECT_FALSE(fs::exists(name));
        EXPECT_EQ(names().size(), 1u);
        // Dropped unfinished: nothing stays.
    }
    EXPECT_TRUE(names().empty());

    ASSERT_TRUE(write_whole_file(name, bytes));
    EXPECT_EQ(names(), std::vector<std::string>{"frame.raw"});
    EXPECT_EQ(fs::file_size(name), 3u);
}

// A leftover that a killed run could not remove, under the name a temporary would get, is
// passed over for a fresh name.
TEST_F(FileInProgressTest, ALeftoverTemporaryIsPassedOver) {
    const std::string name = (folder_ / "frame.raw").string();
    for (int number = 0; number < 100; ++number) {
        std::ofstream(folder_ / (".frame.raw." + std::to_string(::getpid()) + "-" +
                                 std::to_string(number) + ".part"));
    }
    ASSERT_TRUE(write_whole_file(name, std::vector<unsigned char>{1, 2}));
    EXPECT_EQ(fs::file_size(name), 2u);
    EXPECT_EQ(names().size(), 101u);
}

// A link in the file's place is written through: the file it leads to gets the bytes, and the
// link stays.
TEST_F(FileInProgressTest, ALinkIsWrittenThrough) {
    fs::create_directory(folder_ / "elsewhere");
    std::ofstream(folder_ / "elsewhere" / "old.raw") << "old";
    fs::create_symlink("elsewhere/old.raw", folder_ / "to old.raw");
    fs::create_symlink(folder_ / "elsewhere" / "new.raw", folder_ / "to new.raw");
    for (const char* link : {"to old.raw", "to new.raw"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(write_whole_file((folder_ / link).string(), std::vector<unsigned char>{7}));
        EXPECT_TRUE(fs::is_symlink(folder_ / link));
        EXPECT_EQ(fs::file_size(folder_ / link), 1u);
    }
    EXPECT_EQ(fs::file_size(folder_ / "elsewhere" / "old.raw"), 1u);
    EXPECT_EQ(fs::file_size(folder_ / "elsewhere" / "new.raw"), 1u);
}

TEST_F(FileInProgressTest, ANameThatIsNoRegularFileIsRefused) {
    const fs::path fifo = folder_ / "fifo.raw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder_ / "folder.raw");
    fs::create_symlink(fifo, folder_ / "link to fifo.raw");
    fs::create_symlink("/dev/null", folder_ / "link to device.raw");
    const struct {
        fs::path name;
        std::string reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {folder_ / "folder.raw", "Is a directory"},
        {folder_ / "missing" / "frame.raw", "No such file or directory"},
        {folder_ / "link to fifo.raw", "not a regular file"},
        {folder_ / "link to device.raw", "not a regular file"},
    };
    for (const auto& item : cases) {
        const Result<> written =
            write_whole_file(item.name.string(), std::vector<unsigned char>{1});
        ASSERT_FALSE(written) << item.name;
        EXPECT_EQ(failure_text(written.failure()),
                  "cannot write " + item.name.string() + ": " + item.reason);
    }
    EXPECT_EQ(names().size(), 4u);
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

}  // namespace
