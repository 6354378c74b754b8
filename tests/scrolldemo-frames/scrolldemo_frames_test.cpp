// The frame renderer run as a process, the way the README and the screenshots use it.

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/headless_host.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/screen.h"
#include "platform/image_files/bmp_writer.h"
#include "platform/image_files/png_writer.h"
#include "tests/support/frame_work.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The picture fixture: 24 bits a pixel, 37 × 21 (so its rows carry padding), each pixel a
// colour of its own position.
constexpr int picture_width = 37;
constexpr int picture_height = 21;

Colour picture_colour(int column, int row) {
    return make_colour(40 + column * 5, 30 + row * 10, 200);
}

void write_picture(const fs::path& path) {
    const std::vector<unsigned char> file =
        bmp_writer::encode(picture_width, picture_height, 24, {}, picture_colour);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

struct ToolRun {
    int status = -1;
    std::string error_output;
};

// Each run in a folder of its own, with the picture fixture as "horse.bmp".
class FrameRenderer : public ::testing::Test {
protected:
    void SetUp() override { write_picture(directory_ / "horse.bmp"); }

    // Runs the renderer in the test's directory with `arguments` (already quoted for sh), after
    // the sh commands `before`, and within 4 minutes: the golden frames' run under the sanitizers
    // took over one on two busy cores; a hang still ends well within CTest's timeout.
    ToolRun run_tool(const std::string& arguments, const std::string& before = "") const {
        const fs::path error_file = directory_ / "stderr.txt";
        const std::string command = "cd '" + directory_.string() + "' && " + before +
                                    "timeout 240 '" SCROLLDEMO_FRAMES "' " + arguments + " 2> '" +
                                    error_file.string() + "'";
        const int result = std::system(command.c_str());
        std::ifstream error_stream(error_file);
        return {WIFEXITED(result) ? WEXITSTATUS(result) : -1,
                std::string(std::istreambuf_iterator<char>(error_stream), {})};
    }

    TempFolder folder_{"scrolldemo-frames"};
    fs::path directory_ = folder_.path();
};

std::vector<unsigned char> read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    return hash;
}

Colour raw_pixel(const std::vector<unsigned char>& raw, int column, int row) {
    const std::size_t at = (static_cast<std::size_t>(row) * 640 + column) * 4;
    return static_cast<Colour>(raw[at]) | static_cast<Colour>(raw[at + 1]) << 8 |
           static_cast<Colour>(raw[at + 2]) << 16 | static_cast<Colour>(raw[at + 3]) << 24;
}

std::vector<Colour> raw_colours(const std::vector<unsigned char>& raw) {
    std::vector<Colour> colours;
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            colours.push_back(raw_pixel(raw, column, row));
        }
    }
    return colours;
}

// Frames of seed 2024 with the fixture, each looked at as a picture and checked by the rules
// of the tests beside this one. Re-record with SCROLLDEMO_FRAMES_RECORD=1 after a deliberate
// change to the look, and look at the new frames before committing their hashes.
const struct {
    int frame;
    std::uint64_t hash;
} golden_frames[] = {
    {0, 0x898426bc99276a8aull},  {1, 0xe449d6aa118be032ull},   {2, 0xcde4da367812d64cull},
    {97, 0xc564acc868ec049aull}, {300, 0xbe1b23e3c342acffull}, {1400, 0xd4d86ddf06e844c1ull},
};

// Red where the frames differ; elsewhere the actual frame, dimmed to a quarter.
std::vector<Colour> difference_image(const std::vector<Colour>& actual,
                                     const std::vector<Colour>& expected) {
    std::vector<Colour> difference;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        difference.push_back(actual[i] != expected[i] ? make_colour(255, 0, 0)
                                                      : (actual[i] >> 2) & 0x3F3F3F);
    }
    return difference;
}

// Writes a differing golden frame as it came out, as the tests' straightforward model draws
// it, and their difference, as PNGs beside the build's test output; says where and how much.
std::string write_failure_pictures(int frame, const std::vector<Colour>& actual,
                                   const std::vector<Colour>& expected) {
    const fs::path directory = fs::current_path() / "golden-frame-failures";
    fs::create_directories(directory);
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame-%06d-", frame);
    std::ostringstream message;
    const std::pair<const char*, std::vector<Colour>> pictures[] = {
        {"actual.png", actual},
        {"reference.png", expected},
        {"difference.png", difference_image(actual, expected)},
    };
    for (const auto& [suffix, pixels] : pictures) {
        const fs::path file = directory / (stem + std::string(suffix));
        const Result<> written = write_png_rgb(file.string(), 640, 480, pixels.data());
        message << "\n  " << file.string()
                << (written ? "" : " (not written: " + written.failure().reason + ")");
    }
    const auto differing = std::inner_product(actual.begin(), actual.end(), expected.begin(),
                                              std::size_t{0}, std::plus<>(), std::not_equal_to<>());
    message << "\n  " << differing << " pixels differ from the straightforward model"
            << (differing == 0 ? ", so the look changed on purpose or the golden is stale" : "")
            << "\n  after a change of the look you meant, refresh the goldens: "
               "SCROLLDEMO_FRAMES_RECORD=1 ctest --preset ci -R FrameRenderer.GoldenFrames -V "
               "prints their new hashes for golden_frames in "
               "tests/scrolldemo-frames/scrolldemo_frames_test.cpp";
    return message.str();
}

TEST_F(FrameRenderer, GoldenFrames) {
    std::string frames;
    for (const auto& golden : golden_frames) {
        frames += " " + std::to_string(golden.frame);
    }
    const ToolRun result = run_tool("--seed 2024 --raw --out frames" + frames);
    ASSERT_EQ(result.status, 0) << result.error_output;
    EXPECT_EQ(result.error_output, "");

    const bool record = std::getenv("SCROLLDEMO_FRAMES_RECORD") != nullptr;
    std::map<int, std::vector<Colour>> differing;
    for (const auto& golden : golden_frames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.raw", golden.frame);
        const std::vector<unsigned char> raw = read_bytes(directory_ / "frames" / name);
        ASSERT_EQ(raw.size(), 640u * 480u * 4u) << name;
        if (record) {
            std::printf("    {%d, 0x%016llxull},\n", golden.frame,
                        static_cast<unsigned long long>(fnv1a(raw)));
        } else if (fnv1a(raw) != golden.hash) {
            differing[golden.frame] = raw_colours(raw);
        }
    }
    if (!differing.empty()) {
        const auto screen = open_headless_screen(demo_screen_width, demo_screen_height);
        frame_work::reference_run(*screen, 2024, (directory_ / "horse.bmp").string(),
                                  [&](std::int64_t frame, Screen& drawn) {
                                      const auto found = differing.find(static_cast<int>(frame));
                                      if (found != differing.end()) {
                                          ADD_FAILURE()
                                              << "frame " << frame << " differs from its golden:"
                                              << write_failure_pictures(found->first, found->second,
                                                                        copy_screen_pixels(drawn));
                                      }
                                      return frame < differing.rbegin()->first;
                                  });
    }

    // The picture lies on top of the noise in the backdrop, and no further.
    const std::vector<unsigned char> backdrop = read_bytes(directory_ / "frames/frame-000000.raw");
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            const Colour pixel = raw_pixel(backdrop, column, row);
            if (column < picture_width && row < picture_height) {
                ASSERT_EQ(pixel, picture_colour(column, row)) << column << "," << row;
            } else if (row < 9 || row > 462) {
                ASSERT_EQ(pixel, 0u) << column << "," << row;
            } else {
                ASSERT_EQ(pixel & 0xFFFF00FFu, 0u) << column << "," << row;
            }
        }
    }
}

std::vector<unsigned char> decode_png_rgb(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    width = image.width;
    height = image.height;
    return rgb;
}

TEST_F(FrameRenderer, PngHoldsTheRawFramesColours) {
    ASSERT_EQ(run_tool("--seed 9 --raw --out raw 0 40").status, 0);
    ASSERT_EQ(run_tool("--out png --seed 9 40 0").status, 0);
    for (const char* frame : {"frame-000000", "frame-000040"}) {
        SCOPED_TRACE(frame);
        const std::vector<unsigned char> raw =
            read_bytes(directory_ / "raw" / (std::string(frame) + ".raw"));
        unsigned width = 0;
        unsigned height = 0;
        const std::vector<unsigned char> rgb =
            decode_png_rgb(directory_ / "png" / (std::string(frame) + ".png"), width, height);
        ASSERT_EQ(width, 640u);
        ASSERT_EQ(height, 480u);
        for (std::size_t pixel = 0; pixel < 640u * 480u; ++pixel) {
            ASSERT_EQ(rgb[pixel * 3], raw[pixel * 4 + 2]) << pixel;
            ASSERT_EQ(rgb[pixel * 3 + 1], raw[pixel * 4 + 1]) << pixel;
            ASSERT_EQ(rgb[pixel * 3 + 2], raw[pixel * 4]) << pixel;
        }
    }
}

// Every refusal is one line naming what is wrong, plus the pointer to --help when the command
// line itself is malformed; nothing is written.
TEST_F(FrameRenderer, BadArgumentsAreRefusedWithStatus2) {
    const struct {
        const char* arguments;
        const char* first_line;
        bool points_to_help;
    } cases[] = {
        {"", "--out DIR, --stream or --music FILE is required", true},
        {"--out", "option '--out' needs a value", true},
        {"--out frames", "no FRAME given", true},
        {"1 2", "--out DIR, --stream or --music FILE is required", true},
        {"--out '' 1", "--out wants a folder, and its name is empty", false},
        {"--s 1", "option '--s' is ambiguous: it could be --seed or --stream", true},
        {"--music '' 1", "--music wants a file, and its name is empty", false},
        {"--music m.wav 0..10:2", "--music wants consecutive frames, not a STEP of 2", false},
        {"--music m.wav 0..10 12",
         "--music wants consecutive frames, but frame 11 is not asked for", false},
        {"--music m.wav --rate 7999 1", "--rate wants a whole number 8000..192000, not \"7999\"",
         false},
        {"--music m.wav --fps 0 1", "--fps wants a whole number 1..1000, not \"0\"", false},
        {"--out frames --rate 8000 1", "--rate and --fps go with --music", true},
        {"--music m.wav --rate 192000 0..1000000",
         "--music: the sound of frames 0..1000000 is more than a WAV file holds (4 GiB)", false},
        {"--music m.wav 0..268435455",
         "--music: the sound of frames 0..268435455 is more than a WAV file holds (4 GiB)", false},
        {"--music m.wav 10000000000000000",
         "\"10000000000000000\" goes beyond the demo's last frame, 268435455 (about 52 days "
         "in at 60 frames a second)",
         false},
        {"--out frames 0 0..268435456:2",
         "\"0..268435456:2\" goes beyond the demo's last frame, 268435455 (about 52 days "
         "in at 60 frames a second)",
         false},
        {"--stream --out frames 1", "--stream and --out exclude each other", true},
        {"--seed --out frames 1", "--seed wants a whole number 0..4294967295, not \"--out\"",
         false},
        {"--seed -1 --out frames 1", "--seed wants a whole number 0..4294967295, not \"-1\"",
         false},
        {"--seed 4294967296 --out frames 1",
         "--seed wants a whole number 0..4294967295, not \"4294967296\"", false},
        {"--seed=12x --out frames 1", "--seed wants a whole number 0..4294967295, not \"12x\"",
         false},
        {"--out frames -3", "unknown option '-3'", true},
        {"--raw -xy --out frames 1", "unknown option '-x'", true},
        {"--loud --out frames 1", "unknown option '--loud'", true},
        {"--raw=1 --out frames 1", "option '--raw' takes no value", true},
        {"--out frames 1.5", "not a frame number or range A..B[:STEP]: \"1.5\"", false},
        {"--out frames 99999999999999999999",
         "not a frame number or range A..B[:STEP]: \"99999999999999999999\"", false},
        {"--out frames five", "not a frame number or range A..B[:STEP]: \"five\"", false},
        {"--out frames 1..", "not a frame number or range A..B[:STEP]: \"1..\"", false},
        {"--out frames ..3", "not a frame number or range A..B[:STEP]: \"..3\"", false},
        {"--out frames 1...3", "not a frame number or range A..B[:STEP]: \"1...3\"", false},
        {"--out frames 1..3:", "not a frame number or range A..B[:STEP]: \"1..3:\"", false},
        {"--out frames 1..3:1:1", "not a frame number or range A..B[:STEP]: \"1..3:1:1\"", false},
        {"--out frames 1:2", "not a frame number or range A..B[:STEP]: \"1:2\"", false},
        {"--out frames 2 5..3", "range \"5..3\" ends before it starts", false},
        {"--out frames 0..10:0", "range \"0..10:0\" needs a STEP of 1 or more", false},
        {"-C missing --out frames 1",
         "cannot change into directory \"missing\": No such file or directory", false},
    };
    for (const auto& item : cases) {
        const ToolRun result = run_tool(item.arguments);
        EXPECT_EQ(result.status, 2) << item.arguments;
        std::string expected = "scrolldemo-frames: " + std::string(item.first_line) + "\n";
        if (item.points_to_help) {
            expected += "Try 'scrolldemo-frames --help' for more information.\n";
        }
        EXPECT_EQ(result.error_output, expected) << item.arguments;
    }
    EXPECT_FALSE(fs::exists(directory_ / "frames"));
    EXPECT_FALSE(fs::exists(directory_ / "m.wav"));
}

// The help fits an 80-column console, and names the limits the program holds.
TEST_F(FrameRenderer, HelpFits79Columns) {
    ASSERT_EQ(run_tool("--help > help.txt").status, 0);
    std::ifstream help(directory_ / "help.txt");
    std::string text;
    for (std::string line; std::getline(help, line);) {
        EXPECT_LE(line.size(), 79u) << line;
        text += line + "\n";
    }
    for (const char* limit : {"8000..192000 (default\n                         48000)", "1..1000",
                              "0..4294967295", "640x480x4 bytes", "up to 268435455"}) {
        EXPECT_NE(text.find(limit), std::string::npos) << limit;
    }
}

std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Frame numbers as the file names they are written to.
std::set<std::string> frame_files(std::initializer_list<int> frames) {
    std::set<std::string> names;
    for (const int frame : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.raw", frame);
        names.insert(name);
    }
    return names;
}

TEST_F(FrameRenderer, RangesAndListsWriteEachFrameOnce) {
    const struct {
        const char* frames;
        std::set<std::string> files;
    } cases[] = {
        {"5", frame_files({5})},
        {"1..3", frame_files({1, 2, 3})},
        {"4..4", frame_files({4})},
        {"0..10:5", frame_files({0, 5, 10})},
        {"0..11:5", frame_files({0, 5, 10})},
        {"7 2..4 3", frame_files({2, 3, 4, 7})},
        {"0..12:4 0..12:6 5", frame_files({0, 4, 5, 6, 8, 12})},
        {"3 3 1..2 2..3", frame_files({1, 2, 3})},
    };
    int run = 0;
    for (const auto& item : cases) {
        const std::string out = "run" + std::to_string(run++);
        const ToolRun result = run_tool("--seed 5 --raw --out " + out + " " + item.frames);
        EXPECT_EQ(result.status, 0) << item.frames << ": " << result.error_output;
        EXPECT_EQ(files_in(directory_ / out), item.files) << item.frames;
    }
    // A frame is the same whichever list asked for it.
    EXPECT_EQ(read_bytes(directory_ / "run5/frame-000004.raw"),
              read_bytes(directory_ / "run6/frame-000004.raw"));
}

TEST_F(FrameRenderer, StreamHoldsTheRawFilesOneAfterAnother) {
    ASSERT_EQ(run_tool("--seed 11 --raw --out raw 0 3 40").status, 0);
    const ToolRun streamed = run_tool("--seed 11 --stream 40 0 3 > stream.raw");
    ASSERT_EQ(streamed.status, 0) << streamed.error_output;
    EXPECT_EQ(streamed.error_output, "");

    std::vector<unsigned char> expected;
    for (const char* name : {"frame-000000.raw", "frame-000003.raw", "frame-000040.raw"}) {
        const std::vector<unsigned char> frame = read_bytes(directory_ / "raw" / name);
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    const std::vector<unsigned char> stream = read_bytes(directory_ / "stream.raw");
    ASSERT_EQ(stream.size(), 3u * 640u * 480u * 4u);
    EXPECT_TRUE(stream == expected);
}

// As cat and seq do: the reader closing its end of the pipe ends the run at once, silently,
// also when the renderer was started with SIGPIPE ignored.
TEST_F(FrameRenderer, StreamEndsBySigpipeWhenTheReaderGoesAway) {
    for (const bool started_ignoring_sigpipe : {false, true}) {
        SCOPED_TRACE(started_ignoring_sigpipe ? "SIGPIPE ignored" : "SIGPIPE default");
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        const std::string error_file = (directory_ / "stderr.txt").string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(pipe_ends[1], STDOUT_FILENO);
            ::close(pipe_ends[0]);
            ::close(pipe_ends[1]);
            std::freopen(error_file.c_str(), "w", stderr);
            // Where the picture fixture is.
            if (::chdir(directory_.c_str()) != 0) {
                ::_exit(127);
            }
            std::signal(SIGPIPE, started_ignoring_sigpipe ? SIG_IGN : SIG_DFL);
            ::execl(SCROLLDEMO_FRAMES, SCROLLDEMO_FRAMES, "--stream", "0..100000000", nullptr);
            ::_exit(127);
        }
        ::close(pipe_ends[1]);
        char some[100];
        ASSERT_EQ(::read(pipe_ends[0], some, sizeof some), static_cast<ssize_t>(sizeof some));
        ::close(pipe_ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        EXPECT_EQ(read_bytes(error_file).size(), 0u);
    }
}

// Only on a terminal (the runs above write nothing to a redirected standard error): the line
// is redrawn in place, at most ten times a second, and the last one stays.
TEST_F(FrameRenderer, ProgressIsShownOnATerminal) {
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "cd '" + directory_.string() +
                                "' && script -qec \"'" SCROLLDEMO_FRAMES
                                "' --raw --out frames 0..2000:50\" /dev/null > terminal.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::vector<unsigned char> bytes = read_bytes(directory_ / "terminal.txt");
    const std::string terminal(bytes.begin(), bytes.end());
    int redraws = 0;
    for (std::size_t at = terminal.find('\r'); at != std::string::npos;
         at = terminal.find('\r', at + 1)) {
        redraws += terminal.compare(at, 2, "\r\n") != 0 ? 1 : 0;
    }
    EXPECT_GE(redraws, 2) << terminal;
    EXPECT_LE(redraws, 10 * seconds + 2) << terminal;
    const std::size_t last = terminal.rfind("\rscrolldemo-frames: ");
    ASSERT_NE(last, std::string::npos) << terminal;
    EXPECT_TRUE(terminal.substr(last).starts_with("\rscrolldemo-frames: 41 of 41 frames, "))
        << terminal.substr(last);
    EXPECT_TRUE(terminal.ends_with(" left\033[K\r\n")) << terminal.substr(last);
}

// Names in the folder other than the files asked for: temporaries left behind.
std::vector<std::string> stray_names(const fs::path& folder) {
    std::vector<std::string> stray;
    for (const std::string& name : files_in(folder)) {
        if (name.starts_with(".") || name.find(".part") != std::string::npos) {
            stray.push_back(name);
        }
    }
    return stray;
}

// A directory or a FIFO standing where a frame's file should go, or a file too large for the
// limit (as on a full disk): one line naming the file and why, status 1, at once, and no
// file under a frame's name but complete ones.
TEST_F(FrameRenderer, WriteFailureNamesTheFile) {
    const struct {
        const char* format;
        const char* obstacle;
        const char* frame_file;
        const char* reason;
    } cases[] = {
        {"--raw", "directory", "frame-000002.raw", "Is a directory"},
        {"", "directory", "frame-000002.png", "Is a directory"},
        {"--raw", "fifo", "frame-000002.raw", "not a regular file"},
        {"", "fifo", "frame-000002.png", "not a regular file"},
        {"--raw", "size limit", "frame-000001.raw", "File too large"},
    };
    int run = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.format) + " " + item.obstacle);
        const std::string out = "run" + std::to_string(run++);
        fs::create_directories(directory_ / out);
        const fs::path obstacle = directory_ / out / item.frame_file;
        std::string before;
        if (item.obstacle == std::string("directory")) {
            fs::create_directories(obstacle);
        } else if (item.obstacle == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(obstacle.c_str(), 0600), 0);
        } else {
            // Every raw frame is larger than 1000 KiB; SIGXFSZ ignored turns it into EFBIG.
            before = "trap '' XFSZ; ulimit -f 1000; ";
        }
        const ToolRun result = run_tool("--out " + out + " " + item.format + " 1 2 3", before);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error_output, "scrolldemo-frames: cannot write " + out + "/" +
                                           item.frame_file + ": " + item.reason + "\n");
        EXPECT_EQ(stray_names(directory_ / out), std::vector<std::string>{});
        for (const std::string& name : files_in(directory_ / out)) {
            if (name != item.frame_file && name.ends_with(".raw")) {
                EXPECT_EQ(fs::file_size(directory_ / out / name), 640u * 480u * 4u) << name;
            }
        }
    }
}

// The music's WAV file as its header tells it, checked against the file's own length.
struct Wav {
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t little_endian(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int byte = size - 1; byte >= 0; --byte) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(byte)];
    }
    return value;
}

Wav read_wav(const fs::path& path) {
    const std::vector<unsigned char> bytes = read_bytes(path);
    Wav wav;
    if (bytes.size() < 44) {
        ADD_FAILURE() << path << ": " << bytes.size() << " bytes";
        return wav;
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(little_endian(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(little_endian(bytes, 16, 4), 16u);
    EXPECT_EQ(little_endian(bytes, 20, 2), 1u);  // PCM
    wav.channels = little_endian(bytes, 22, 2);
    wav.rate = little_endian(bytes, 24, 4);
    wav.bits = little_endian(bytes, 34, 2);
    EXPECT_EQ(little_endian(bytes, 28, 4), wav.rate * 4);  // bytes a second
    EXPECT_EQ(little_endian(bytes, 32, 2), 4u);            // bytes a sample frame
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(little_endian(bytes, 40, 4), bytes.size() - 44);
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        wav.samples.push_back(static_cast<std::int16_t>(little_endian(bytes, at, 2)));
    }
    return wav;
}

class FrameMusic : public FrameRenderer {
protected:
    void SetUp() override {
        FrameRenderer::SetUp();
        fs::copy_file(MUSIC_FILE, directory_ / "Zu_lom.xm");
    }

    Wav music(const std::string& arguments) const {
        const ToolRun result = run_tool("--music music.wav " + arguments);
        EXPECT_EQ(result.status, 0) << arguments << ": " << result.error_output;
        EXPECT_EQ(result.error_output, "") << arguments;
        return read_wav(directory_ / "music.wav");
    }
};

// Frames A..B hold the sound from A / fps to (B + 1) / fps, each end to the nearest sample.
TEST_F(FrameMusic, HeaderAndLength) {
    const struct {
        const char* arguments;
        unsigned rate;
        std::size_t sample_frames;
    } cases[] = {
        {"0..599", 48000, 480000},
        {"--rate 8000 0", 8000, 133},              // 0 to 133.3
        {"--rate 8000 1", 8000, 134},              // 133.3 to 266.7
        {"--rate 8001 --fps 2 1..2", 8001, 8001},  // 4000.5 to 12001.5, halves up
        {"--rate 11025 --fps 7 3", 11025, 1575},   // 4725 to 6300
        {"--rate 44100 --fps 30 0..29", 44100, 44100},
        {"--rate 192000 --fps 1000 5", 192000, 192},
    };
    for (const auto& item : cases) {
        const Wav wav = music(item.arguments);
        EXPECT_EQ(wav.channels, 2u) << item.arguments;
        EXPECT_EQ(wav.bits, 16u) << item.arguments;
        EXPECT_EQ(wav.rate, item.rate) << item.arguments;
        EXPECT_EQ(wav.samples.size(), item.sample_frames * 2) << item.arguments;
    }
}

// The same sound on every run, with --out and --stream as alone; consecutive spans join to the
// sound of both, as rendering from the start and dropping what lies before gives it.
TEST_F(FrameMusic, SpansJoinAndRunsAgree) {
    const std::vector<std::int16_t> whole = music("--rate 11025 0..60").samples;
    ASSERT_EQ(whole.size(), 11209u * 2);  // 11208.75
    EXPECT_EQ(music("--rate 11025 0..60").samples, whole);
    EXPECT_EQ(music("--rate 11025 --out frames 0..25 26..60").samples, whole);
    EXPECT_EQ(music("--rate 11025 --stream 0..60 > /dev/null").samples, whole);
    EXPECT_TRUE(fs::exists(directory_ / "frames/frame-000060.png"));

    // Frame 26 starts at sample 4777.5, which goes to the later span.
    std::vector<std::int16_t> joined = music("--rate 11025 0..25").samples;
    EXPECT_EQ(joined.size(), 4778u * 2);
    const std::vector<std::int16_t> rest = music("--rate 11025 26..60").samples;
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_TRUE(joined == whole) << joined.size() << " samples against " << whole.size();
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](std::int16_t s) { return s != 0; }));
}

// On a terminal the music's rendering has a progress line of its own, counted in frames of
// sound from the song's start; elsewhere (the runs above) there is none.
TEST_F(FrameMusic, ProgressIsShownOnATerminal) {
    const std::string command = "cd '" + directory_.string() +
                                "' && script -qec \"'" SCROLLDEMO_FRAMES
                                "' --music music.wav 300..599\" /dev/null > terminal.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<unsigned char> bytes = read_bytes(directory_ / "terminal.txt");
    const std::string terminal(bytes.begin(), bytes.end());
    EXPECT_TRUE(terminal.starts_with("\rscrolldemo-frames: music, ")) << terminal;
    const std::size_t last = terminal.rfind("\rscrolldemo-frames: ");
    EXPECT_TRUE(
        terminal.substr(last).starts_with("\rscrolldemo-frames: music, 600 of 600 frames, "))
        << terminal;
    EXPECT_TRUE(terminal.ends_with(" left\033[K\r\n")) << terminal;
}

// The song is 69 seconds long and starts over, as in the demo: no second of a 90-second
// recording is silent.
TEST_F(FrameMusic, TheSongRepeats) {
    constexpr unsigned rate = 8000;
    const Wav wav = music("--rate 8000 0..5399");
    ASSERT_EQ(wav.samples.size(), 90u * rate * 2);
    for (std::size_t second = 0; second < 90; ++second) {
        const auto begin = wav.samples.begin() + static_cast<std::ptrdiff_t>(second * rate * 2);
        const auto loudest = std::max_element(
            begin, begin + rate * 2, [](int a, int b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*loudest), 1000) << "second " << second;
    }
}

// As in the demo, a missing or refused module gets one line saying why; a recording without
// its music is not what was asked for, so nothing is written.
TEST_F(FrameMusic, AMissingOrRefusedModuleEndsTheRun) {
    const struct {
        const char* module;
        const char* reason;
    } cases[] = {
        {"missing", "cannot open: No such file or directory"},
        {"text", "not a tracker module"},
        {"directory", "cannot open: Is a directory"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.module);
        fs::remove_all(directory_ / "Zu_lom.xm");
        if (item.module == std::string("text")) {
            std::ofstream(directory_ / "Zu_lom.xm") << "no module\n";
        } else if (item.module == std::string("directory")) {
            fs::create_directory(directory_ / "Zu_lom.xm");
        }
        const ToolRun result = run_tool("--music music.wav --out frames 0..9");
        EXPECT_EQ(result.status, 1);
        const std::string line = "scrolldemo-frames: \"Zu_lom.xm\" in " +
                                 fs::canonical(directory_).string() + ": " + item.reason +
                                 "; a recording needs its music";
        EXPECT_TRUE(result.error_output.starts_with(line)) << result.error_output;
        EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(directory_ / "music.wav"));
        EXPECT_FALSE(fs::exists(directory_ / "frames/frame-000000.png"));
    }
}

// An output that is the module or the picture the run reads, under any name, is refused before
// anything is written, and the input is left as it was.
TEST_F(FrameMusic, AnOutputOverAnInputIsRefused) {
    std::ofstream(directory_ / "horse.bmp") << "a picture";
    fs::create_directory(directory_ / "frames");
    fs::create_symlink("../horse.bmp", directory_ / "frames/frame-000003.png");
    fs::create_hard_link(directory_ / "Zu_lom.xm", directory_ / "song.wav");
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        {"--music Zu_lom.xm 0..10", "Zu_lom.xm is the same file as Zu_lom.xm"},
        {"--music ./horse.bmp 0..10", "./horse.bmp is the same file as horse.bmp"},
        {"--music song.wav 0..10", "song.wav is the same file as Zu_lom.xm"},
        {"--out frames 0..10", "frames/frame-000003.png is the same file as horse.bmp"},
    };
    const std::vector<unsigned char> module = read_bytes(directory_ / "Zu_lom.xm");
    for (const auto& item : cases) {
        SCOPED_TRACE(item.arguments);
        const ToolRun result = run_tool(item.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error_output,
                  "scrolldemo-frames: " + std::string(item.line) + "; it was left untouched\n");
        EXPECT_EQ(read_bytes(directory_ / "Zu_lom.xm"), module);
        EXPECT_EQ(fs::file_size(directory_ / "horse.bmp"), 9u);
        EXPECT_EQ(files_in(directory_ / "frames").size(), 1u);
    }
    // A frame that is not asked for is no output.
    EXPECT_EQ(run_tool("--raw --out frames 0..1").status, 0);
}

TEST_F(FrameMusic, AFifoOrALimitStopsTheMusicWithoutAHalfFile) {
    ASSERT_EQ(::mkfifo((directory_ / "fifo.wav").c_str(), 0600), 0);
    const ToolRun fifo = run_tool("--music fifo.wav 0..59");
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.error_output, "scrolldemo-frames: cannot write fifo.wav: not a regular file\n");

    const ToolRun limited = run_tool("--music music.wav 0..599", "trap '' XFSZ; ulimit -f 100; ");
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.error_output, "scrolldemo-frames: cannot write music.wav: File too large\n");
    EXPECT_FALSE(fs::exists(directory_ / "music.wav"));
    EXPECT_EQ(stray_names(directory_), std::vector<std::string>{});
}

// The tool started in `folder` writing frames to `out` from 0 on, its stderr into `error_file`,
// with the signal `ignored` (0 for none) ignored from its start, as a shell leaves it for a
// background job; returns once 40 frames are complete.
pid_t start_writing_frames(const fs::path& folder, const fs::path& out,
                           const std::string& error_file, int ignored) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::freopen(error_file.c_str(), "w", stderr);
        // Where the picture fixture is.
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        if (ignored != 0) {
            std::signal(ignored, SIG_IGN);
        }
        ::execl(SCROLLDEMO_FRAMES, SCROLLDEMO_FRAMES, "--out", out.c_str(), "0..100000", nullptr);
        ::_exit(127);
    }
    // Only complete frames count: the temporaries beside them are hidden names.
    const auto complete_frames = [&] {
        const std::set<std::string> names = files_in(out);
        return std::count_if(names.begin(), names.end(),
                             [](const std::string& name) { return !name.starts_with("."); });
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (child > 0 && (!fs::exists(out) || complete_frames() < 40) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return child;
}

// A stop signal in the middle of a run: the temporaries go, one line says so, the program ends
// by the signal, and every frame file there is complete. A signal ignored at the start stays
// ignored, and another still stops the run.
TEST_F(FrameRenderer, AnInterruptedRunLeavesOnlyCompleteFrames) {
    const struct {
        int ignored;
        int stop;
        const char* name;
    } cases[] = {
        {0, SIGTERM, "SIGTERM"},      {0, SIGINT, "SIGINT"},       {0, SIGHUP, "SIGHUP"},
        {SIGINT, SIGTERM, "SIGTERM"}, {SIGTERM, SIGINT, "SIGINT"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.name) + " with " + std::to_string(item.ignored) + " ignored");
        const fs::path out = directory_ / (std::string(item.name) + std::to_string(item.ignored));
        const std::string error_file = (directory_ / "stderr.txt").string();
        const pid_t child = start_writing_frames(directory_, out, error_file, item.ignored);
        ASSERT_GT(child, 0);
        int status = 0;
        if (item.ignored != 0) {
            ::kill(child, item.ignored);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the ignored signal ended it";
        }
        ::kill(child, item.stop);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == item.stop) << status;
        const std::vector<unsigned char> error = read_bytes(error_file);
        EXPECT_EQ(std::string(error.begin(), error.end()),
                  "scrolldemo-frames: stopped by " + std::string(item.name) +
                      "; every file written is complete\n");
        EXPECT_EQ(stray_names(out), std::vector<std::string>{});
        const std::set<std::string> written = files_in(out);
        EXPECT_GE(written.size(), 40u);
        for (const std::string& file : written) {
            unsigned width = 0;
            unsigned height = 0;
            ASSERT_EQ(decode_png_rgb(out / file, width, height).size(), 640u * 480u * 3u) << file;
        }
    }
}

// On a terminal, the progress total is counted at once however many frames or stepped ranges
// there are, and a run toward a far first frame shows how far it is and the time left.
TEST_F(FrameRenderer, ProgressComesAtOnceForHugeAndManyRanges) {
    std::string thirty_stepped;
    for (int range = 0; range < 30; ++range) {
        thirty_stepped += " 0..10:2";
    }
    const struct {
        std::string frames;
        std::string shown;
        const char* first_file;
    } cases[] = {
        {"0..268435455", " of 268435456 frames, ", "frame-000000.raw"},
        {thirty_stepped, "\rscrolldemo-frames: 6 of 6 frames, ", "frame-000010.raw"},
        {"200000000", "\rscrolldemo-frames: at frame ", nullptr},
    };
    int run = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.frames);
        const std::string out = "run" + std::to_string(run++);
        const std::string command = "cd '" + directory_.string() +
                                    "' && script -qec \"timeout 3 '" SCROLLDEMO_FRAMES
                                    "' --raw --out " +
                                    out + " " + item.frames + "\" /dev/null > terminal.txt";
        static_cast<void>(std::system(command.c_str()));
        if (item.first_file != nullptr) {
            EXPECT_EQ(fs::file_size(directory_ / out / item.first_file), 640u * 480u * 4u);
        }
        const std::vector<unsigned char> bytes = read_bytes(directory_ / "terminal.txt");
        const std::string terminal(bytes.begin(), bytes.end());
        const std::size_t shown = terminal.find(item.shown);
        ASSERT_NE(shown, std::string::npos) << terminal;
        EXPECT_NE(terminal.find(" frames/s, ", shown), std::string::npos) << terminal;
        EXPECT_NE(terminal.find(" left\033[K", shown), std::string::npos) << terminal;
    }
}

// Without its picture the frames are drawn on the noise alone, after one line naming the file,
// the folder and why, as scrolldemo says it; a picture cut short shows the rows it holds. The
// run goes on and ends with status 0.
TEST_F(FrameRenderer, AMissingOrRefusedPictureIsSaidAndTheFramesGoOn) {
    const std::string without = "the frames are drawn without it";
    const struct {
        const char* picture;
        const char* reason;
        std::string consequence;
    } cases[] = {
        {"missing", "cannot open: No such file or directory", without},
        {"directory", "cannot open: Is a directory", without},
        {"text", "not a BMP file", without},
        {"cut short", "truncated pixel data", "the frames show the part of it that could be read"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.picture);
        const fs::path picture = directory_ / "horse.bmp";
        fs::remove_all(picture);
        const std::string kind = item.picture;
        if (kind == "text") {
            std::ofstream(picture) << "no picture\n";
        } else if (kind == "directory") {
            fs::create_directory(picture);
        } else if (kind == "cut short") {
            // The header and the picture's 5 bottom rows, of 112 bytes each with their padding.
            write_picture(picture);
            fs::resize_file(picture, 54 + 5 * 112);
        }
        const ToolRun result = run_tool("--seed 1 --raw --out frames 0");
        EXPECT_EQ(result.status, 0);
        const std::string line = "scrolldemo-frames: \"horse.bmp\" in " +
                                 fs::canonical(directory_).string() + ": " + item.reason + "; " +
                                 item.consequence;
        EXPECT_TRUE(result.error_output.starts_with(line)) << result.error_output;
        EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1);
        const std::vector<unsigned char> backdrop =
            read_bytes(directory_ / "frames/frame-000000.raw");
        ASSERT_EQ(backdrop.size(), 640u * 480u * 4u);
        EXPECT_EQ(
            raw_pixel(backdrop, 0, picture_height - 1) == picture_colour(0, picture_height - 1),
            kind == "cut short");
    }
}

}  // namespace
