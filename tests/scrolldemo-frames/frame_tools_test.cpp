// The frame renderer's arithmetic: which frames the ranges hold, how many, and which samples
// of the music go with a run of them; and files that are written whole or not at all.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "demo/frame_state.h"
#include "platform/files/file_in_progress.h"
#include "programs/scrolldemo-frames/frame_music.h"
#include "programs/scrolldemo-frames/frame_ranges.h"
#include "programs/scrolldemo-frames/progress_line.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<FrameRange> ranges_of(const std::vector<std::string>& arguments) {
    std::vector<FrameRange> ranges;
    for (const std::string& argument : arguments) {
        const Result<FrameRange> range = parse_frames(argument);
        EXPECT_TRUE(range) << argument;
        if (range) {
            ranges.push_back(*range);
        }
    }
    return ranges;
}

// The frames the slow way: each range stepped through on its own.
std::set<std::int64_t> frames_held(const std::vector<FrameRange>& ranges) {
    std::set<std::int64_t> frames;
    for (const FrameRange& range : ranges) {
        for (std::int64_t frame = range.first; frame <= range.last; frame += range.step) {
            frames.insert(frame);
        }
    }
    return frames;
}

// The count, the merged ranges and the walk of next_frame all give the frames one by one.
void expect_the_frames_held(const std::vector<FrameRange>& ranges, const std::string& label) {
    const std::set<std::int64_t> expected = frames_held(ranges);
    EXPECT_EQ(count_frames(ranges), expected.size()) << label;
    EXPECT_EQ(frames_held(merge_frame_ranges(ranges)), expected) << label;
    std::vector<std::int64_t> walked;
    for (auto frame = next_frame(ranges, -1); frame; frame = next_frame(ranges, *frame)) {
        walked.push_back(*frame);
    }
    EXPECT_EQ(walked, std::vector<std::int64_t>(expected.begin(), expected.end())) << label;
}

TEST(FrameRanges, CountMatchesTheFramesHeld) {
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
        {"0..20:4", "24..40:4", "44..50:4", "2..30:4"},
        {"0..10:2", "100..200:3", "150..160"},
    };
    for (const auto& arguments : cases) {
        expect_the_frames_held(ranges_of(arguments), ::testing::PrintToString(arguments));
    }
}

// Many stepped ranges, as a command line may hold: alike, of many steps, and drawn at random.
TEST(FrameRanges, ManySteppedRangesAreCountedExactly) {
    expect_the_frames_held(std::vector<FrameRange>(40, {0, 10, 2}), "40 times 0..10:2");
    std::vector<FrameRange> steps;
    for (std::int64_t step = 1; step <= 60; ++step) {
        steps.push_back({step * 3, 5000 - step, step});
    }
    expect_the_frames_held(steps, "steps 1..60");
    // Short ranges of many steps, and long ones of small steps, whose frames repeat within them.
    std::mt19937 random(2024);
    for (const auto& [longest, largest_step] : {std::pair{300, 9}, std::pair{5000, 6}}) {
        for (int round = 0; round < 100; ++round) {
            std::vector<FrameRange> ranges(1 + random() % 12);
            for (FrameRange& range : ranges) {
                range.first = random() % 300;
                range.last = range.first + random() % longest;
                range.step = 1 + random() % largest_step;
            }
            expect_the_frames_held(ranges,
                                   std::to_string(longest) + ", round " + std::to_string(round));
        }
    }
    // Every frame the demo draws, in steps that overlap: counted by their period, at once.
    EXPECT_EQ(count_frames(ranges_of({"0..268435455:2", "0..268435455:3"})), 178956971u);
    EXPECT_EQ(count_frames(ranges_of({"0..268435455:4", "2..268435455:6", "1..99:2"})),
              89478486u + 50u);
}

// Frames up to the last whose hueBase fits in 32 bits; any range holding one beyond it is
// refused, a range that only spans it is not.
TEST(FrameRanges, FramesEndWhereHueBaseLeaves32Bits) {
    constexpr std::int64_t last = last_frame_in_32_bits;
    EXPECT_EQ(last, 268435455);
    const std::string beyond =
        "goes beyond the demo's last frame, 268435455 (about 52 days in at 60 frames a second)";
    for (const std::string argument :
         {"268435456", "0..268435456", "0..9223372036854775807:2", "268435455..268435457:2"}) {
        const Result<FrameRange> range = parse_frames(argument);
        ASSERT_FALSE(range) << argument;
        EXPECT_EQ(failure_text(range.failure()), "\"" + argument + "\" " + beyond);
    }
    const std::vector<FrameRange> top =
        ranges_of({"0", "268435454..268435455", "5..999999999:1000000000"});
    EXPECT_EQ(count_frames(top), 4u);
    EXPECT_EQ(count_frames(ranges_of({"0..268435455", "0..268435455:7"})), 268435456u);
    EXPECT_EQ(next_frame(top, 5), last - 1);
    EXPECT_EQ(next_frame(top, last), std::nullopt);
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
        const Result<FrameRange> run = consecutive_frames(ranges_of(item.frames));
        const std::string label = ::testing::PrintToString(item.frames);
        if (item.refusal) {
            ASSERT_FALSE(run) << label;
            EXPECT_EQ(failure_text(run.failure()), *item.refusal) << label;
        } else {
            ASSERT_TRUE(run) << label;
            EXPECT_EQ(run->first, item.first) << label;
            EXPECT_EQ(run->last, item.last) << label;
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
    // One frame more than a WAV file holds; the demo's last frame at the most samples a frame.
    EXPECT_EQ(frame_samples({0, 134217, 1}, 1, 8000), std::nullopt);
    const auto last = frame_samples({last_frame_in_32_bits, last_frame_in_32_bits, 1}, 1, 192000);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->first, last_frame_in_32_bits * 192000);
    EXPECT_EQ(last->end - last->first, 192000);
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

// The progress line's time left: minutes and seconds, and hours once there are any.
TEST(ProgressLine, TimeLeftCountsHoursFromAnHourOn) {
    const struct {
        long long seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},     {59, "0:59"},      {61, "1:01"},
        {3599, "59:59"}, {3600, "1:00:00"}, {241874, "67:11:14"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(time_left_text(item.seconds), item.text) << item.seconds;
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

// A file written anew keeps the permissions the one it replaces had: a private file stays
// private, also while its new bytes are being written.
TEST_F(FileInProgressTest, AReplacedFileKeepsItsPermissions) {
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_all | fs::perms::group_read}) {
        const fs::path name = folder_ / "music.wav";
        std::ofstream(name) << "old";
        fs::permissions(name, mode);
        {
            FileInProgress file(name.string());
            ASSERT_TRUE(file.status());
            for (const std::string& other : names()) {
                EXPECT_EQ(fs::status(folder_ / other).permissions(), mode) << other;
            }
            ASSERT_TRUE(file.finish());
        }
        EXPECT_EQ(fs::status(name).permissions(), mode);
        EXPECT_EQ(fs::file_size(name), 0u);
    }
}

// Another user's read-only file in a folder everyone may write is refused, not replaced. Run
// as root, the child becomes the unprivileged user "nobody" first, for whom the file is not
// writable; any other user may not write a read-only file of their own either.
TEST_F(FileInProgressTest, AFileTheUserMayNotWriteIsRefused) {
    const fs::path name = folder_ / "shared.wav";
    std::ofstream(name) << "theirs";
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder_, fs::perms::all);
    constexpr uid_t nobody = 65534;
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
                std::_Exit(2);
            }
            const Result<> written = write_whole_file(name.string(), {});
            std::fprintf(stderr, "%s\n",
                         written ? "written" : failure_text(written.failure()).c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^cannot write " + name.string() + ": Permission denied\n$");
    EXPECT_EQ(fs::file_size(name), 6u);
    EXPECT_EQ(names(), std::vector<std::string>{"shared.wav"});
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
