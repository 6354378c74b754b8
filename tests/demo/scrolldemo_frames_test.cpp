// The frame renderer run as a process, the way the README and the screenshots use it.

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "demo/headless_host.h"
#include "platform/colour.h"
#include "platform/screen.h"
#include "tests/support/frame_work.h"
#include "tools/png_writer.h"

namespace {

namespace fs = std::filesystem;

// The outcome of one run of the renderer; a status of -1 means that it did not exit normally, for
// example because a signal ended it.
struct ToolRun {
    int status = -1;
    std::string error_output;
};

// Gives each test an empty directory named after the test and the process, so that tests running
// at the same time do not meet in one place.
class FrameRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        directory_ = fs::temp_directory_path() / ("scrolldemo-frames-" + std::string(test->name()) +
                                                  "-" + std::to_string(::getpid()));
        // A directory left behind under the same process number would bring old frames along, and
        // some tests check that certain files do not exist.
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    // Runs the renderer in the test's directory with `arguments` (already quoted for sh).
    ToolRun run_tool(const std::string& arguments) const {
        const fs::path error_file = directory_ / "stderr.txt";
        // The cd lets the renderer find horse.bmp, and resolve relative output names, in the
        // test's directory. SCROLLDEMO_FRAMES has to be a string literal, as it is joined to its
        // neighbours at compile time. Each run overwrites stderr.txt, so the text returned belongs
        // to that run alone.
        const std::string command = "cd '" + directory_.string() + "' && '" SCROLLDEMO_FRAMES "' " +
                                    arguments + " 2> '" + error_file.string() + "'";
        const int result = std::system(command.c_str());
        std::ifstream error_stream(error_file);
        // std::system returns a wait status, from which the exit code must be extracted; the shell
        // passes on the renderer's code, or a failure of the cd.
        return {WIFEXITED(result) ? WEXITSTATUS(result) : -1,
                std::string(std::istreambuf_iterator<char>(error_stream), {})};
    }

    fs::path directory_;
};

// A file that cannot be opened gives an empty vector; GoldenFrames notices this by checking the
// size.
std::vector<unsigned char> read_bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The 64-bit FNV-1a hash: XOR first, then multiply, with the product wrapping modulo 2^64. The
// golden hashes depend on exactly these constants and this order.
std::uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    return hash;
}

// A raw frame has four bytes a pixel, lowest byte of the Colour first, and rows of 640 without
// padding: column 1 of row 1 starts at byte (640 + 1) * 4 = 2564. The frame must be complete,
// since nothing here checks its size.
Colour raw_pixel(const std::vector<unsigned char>& raw, int column, int row) {
    const std::size_t at = (static_cast<std::size_t>(row) * 640 + column) * 4;
    return static_cast<Colour>(raw[at]) | static_cast<Colour>(raw[at + 1]) << 8 |
           static_cast<Colour>(raw[at + 2]) << 16 | static_cast<Colour>(raw[at + 3]) << 24;
}

// Puts the pixels in row order, the order in which they are compared with the model's and written
// as a PNG.
std::vector<Colour> raw_colours(const std::vector<unsigned char>& raw) {
    std::vector<Colour> colours;
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            colours.push_back(raw_pixel(raw, column, row));
        }
    }
    return colours;
}

// The picture fixture: 24 bits a pixel, 37 × 21 (so its rows carry padding), each pixel a
// colour of its own position.
constexpr int picture_width = 37;
constexpr int picture_height = 21;

// Red goes up to 40 + 36 * 5 = 220 and green to 30 + 20 * 10 = 230, so no channel overflows, and
// each position has its own pair. A shifted, mirrored or upside-down picture therefore shows.
Colour picture_colour(int column, int row) {
    return make_colour(40 + column * 5, 30 + row * 10, 200);
}

void write_picture(const fs::path& path) {
    // Rounds the row up to a multiple of four: 37 * 3 = 111 bytes become 112, one of them padding.
    const int row_bytes = (picture_width * 3 + 3) & ~3;
    const std::uint32_t pixel_bytes = static_cast<std::uint32_t>(row_bytes * picture_height);
    std::vector<unsigned char> file(54, 0);
    // BMP fields are stored lowest byte first, whatever the byte order of the machine.
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    // The file begins as 54 zero bytes and only the fields that differ from zero are set: sizes,
    // pixel offset, dimensions, one plane and 24 bits a pixel. The compression field stays 0,
    // which means uncompressed.
    file[0] = 'B';
    file[1] = 'M';
    put32(2, 54 + pixel_bytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, picture_width);
    put32(22, picture_height);
    file[26] = 1;
    file[28] = 24;
    put32(34, pixel_bytes);
    // A positive height means that the bottom row comes first, and each pixel is stored as blue,
    // green, red.
    for (int row = picture_height - 1; row >= 0; --row) {
        for (int column = 0; column < picture_width; ++column) {
            const Colour colour = picture_colour(column, row);
            file.push_back(static_cast<unsigned char>(blue_of(colour)));
            file.push_back(static_cast<unsigned char>(green_of(colour)));
            file.push_back(static_cast<unsigned char>(red_of(colour)));
        }
        file.resize(file.size() + static_cast<std::size_t>(row_bytes - picture_width * 3), 0);
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // renderer is started.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// Frames of seed 2024 with the fixture, each looked at as a picture and checked by the rules
// of the tests beside this one. Re-record with SCROLLDEMO_FRAMES_RECORD=1 after a deliberate
// change to the look, and look at the new frames before committing their hashes.
const struct {
    int frame;
    // The fnv1a value of the frame's whole .raw file, all 640 * 480 * 4 = 1,228,800 bytes.
    std::uint64_t hash;
} golden_frames[] = {
    {0, 0x898426bc99276a8aull},  {1, 0xe449d6aa118be032ull},   {2, 0xcde4da367812d64cull},
    {97, 0xc564acc868ec049aull}, {300, 0xbe1b23e3c342acffull}, {1400, 0xd4d86ddf06e844c1ull},
};

// Red where the frames differ; elsewhere the actual frame, dimmed to a quarter.
std::vector<Colour> difference_image(const std::vector<Colour>& actual,
                                     const std::vector<Colour>& expected) {
    std::vector<Colour> difference;
    // Both images must have the same number of pixels; only the length of the actual one is looked
    // at.
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // The shift pushes the low two bits of a channel into the one below, and the mask removes
        // them: 0x00FF00 becomes 0x003FC0 and then 0x003F00. No dimmed channel exceeds 0x3F, so
        // full red stands out.
        difference.push_back(actual[i] != expected[i] ? make_colour(255, 0, 0)
                                                      : (actual[i] >> 2) & 0x3F3F3F);
    }
    return difference;
}

// Writes a differing golden frame as it came out, as the tests' straightforward model draws
// it, and their difference, as PNGs beside the build's test output; says where and how much.
std::string write_failure_pictures(int frame, const std::vector<Colour>& actual,
                                   const std::vector<Colour>& expected) {
    // This lies under the test process's own working directory and not under directory_, which
    // TearDown deletes.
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
        const PngWriteResult written = write_png_rgb(file.string(), 640, 480, pixels.data());
        // A picture that cannot be written is only mentioned in the message, so the report on the
        // frame itself is not lost.
        message << "\n  " << file.string()
                << (written.ok ? "" : " (not written: " + written.reason + ")");
    }
    // With these two operations inner_product counts the positions at which the images differ.
    const auto differing = std::inner_product(actual.begin(), actual.end(), expected.begin(),
                                              std::size_t{0}, std::plus<>(), std::not_equal_to<>());
    // Zero means that the renderer and the model agree with each other and only the recorded hash
    // disagrees.
    message << "\n  " << differing << " pixels differ from the straightforward model"
            << (differing == 0 ? ", so the look changed on purpose or the golden is stale" : "");
    return message.str();
}

TEST_F(FrameRenderer, GoldenFrames) {
    // The picture has to be there before the renderer starts, because it is part of every golden
    // frame.
    write_picture(directory_ / "horse.bmp");
    std::string frames;
    for (const auto& golden : golden_frames) {
        frames += " " + std::to_string(golden.frame);
    }
    // One run makes all the golden frames, from the same seed that the reference run below uses.
    const ToolRun result = run_tool("--seed 2024 --raw --out frames" + frames);
    ASSERT_EQ(result.status, 0) << result.error_output;
    EXPECT_EQ(result.error_output, "");

    // When recording, the hashes are printed in the form of the table's rows and not compared; the
    // size and backdrop checks still apply.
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
            // Only frames with a wrong hash are kept, so the model runs only when there is
            // something to explain.
            differing[golden.frame] = raw_colours(raw);
        }
    }
    if (!differing.empty()) {
        const auto screen = open_headless_screen(demo_screen_width, demo_screen_height);
        // The model needs the same Screen size, seed and picture as the renderer, or every
        // comparison would show differences of its own.
        frame_work::reference_run(*screen, 2024, (directory_ / "horse.bmp").string(),
                                  [&](std::int64_t frame, Screen& drawn) {
                                      const auto found = differing.find(static_cast<int>(frame));
                                      if (found != differing.end()) {
                                          ADD_FAILURE()
                                              << "frame " << frame << " differs from its golden:"
                                              << write_failure_pictures(found->first, found->second,
                                                                        copy_screen_pixels(drawn));
                                      }
                                      // The map is ordered by frame number, so its last key is the
                                      // highest differing frame and the run ends there: if 2 and
                                      // 97 differ, it stops at 97.
                                      return frame < differing.rbegin()->first;
                                  });
    }

    // The picture lies on top of the noise in the backdrop, and no further.
    const std::vector<unsigned char> backdrop = read_bytes(directory_ / "frames/frame-000000.raw");
    // The picture covers rows 0 to 20 of the first 37 columns, including rows 0 to 8, which are
    // black elsewhere. Outside it, rows 9 to 462 may hold nothing but green.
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

// Decodes a PNG to three bytes a pixel. On failure it records a test failure, returns an empty
// vector and leaves width and height as they were, so the caller's zeros then fail its size
// checks.
std::vector<unsigned char> decode_png_rgb(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image;
    // libpng requires the structure to be zeroed and its version set before the read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    // The format is chosen between the two read steps: PNG_IMAGE_SIZE depends on it, and so does
    // what the second step writes into the buffer.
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
    // The options and the frames come in another order than in the raw run, so this also shows
    // that neither changes the colours.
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
            // PNG pixels begin with red, while raw ones hold blue, green, red and a fourth byte
            // that is not compared.
            ASSERT_EQ(rgb[pixel * 3], raw[pixel * 4 + 2]) << pixel;
            ASSERT_EQ(rgb[pixel * 3 + 1], raw[pixel * 4 + 1]) << pixel;
            ASSERT_EQ(rgb[pixel * 3 + 2], raw[pixel * 4]) << pixel;
        }
    }
}

// Covers absent parts, numbers that are negative, fractional, too large or followed by letters,
// and an unknown option. The seed 4294967296 is 2^32, one more than 32 bits can hold.
TEST_F(FrameRenderer, BadArgumentsGetUsageAndStatus2) {
    const char* cases[] = {
        "",
        "--out",
        "--out frames",
        "1 2",
        "--seed --out frames 1",
        "--seed -1 --out frames 1",
        "--seed 4294967296 --out frames 1",
        "--seed 12x --out frames 1",
        "--out frames -3",
        "--out frames 1.5",
        "--out frames 99999999999999999999",
        "--loud --out frames 1",
    };
    for (const char* arguments : cases) {
        const ToolRun result = run_tool(arguments);
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_NE(result.error_output.find(
                      "usage: scrolldemo-frames [--seed N] [--raw] --out DIR FRAME..."),
                  std::string::npos)
            << arguments << ": " << result.error_output;
    }
    // Several cases name frames as the output directory; bad arguments must be refused before it
    // is created.
    EXPECT_FALSE(fs::exists(directory_ / "frames"));
}

// A directory standing where a frame's file should go makes it unwritable.
TEST_F(FrameRenderer, WriteFailureNamesTheFile) {
    // Without --raw the renderer writes PNGs, so the empty string tests that format.
    for (const char* format : {"--raw", ""}) {
        SCOPED_TRACE(format);
        const std::string extension = *format != '\0' ? "raw" : "png";
        // Both rounds share one frames directory, but their files differ in extension, so the
        // first round's leave the checks of the second alone.
        fs::create_directories(directory_ / "frames" / ("frame-000002." + extension));
        const ToolRun result = run_tool(std::string(format) + " --out frames 1 2 3");
        // A failed write gives 1, apart from the 2 for bad arguments.
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.error_output.find("scrolldemo-frames: cannot write frames/frame-000002." +
                                           extension + ": "),
                  std::string::npos)
            << result.error_output;
        // One line break means one error line, although frame 3 was asked for too.
        EXPECT_EQ(std::count(result.error_output.begin(), result.error_output.end(), '\n'), 1);
        // Frame 1 was finished before the failure and stays; frame 3 must not appear, since the
        // renderer stops at the first file it cannot write.
        EXPECT_TRUE(fs::exists(directory_ / "frames" / ("frame-000001." + extension)));
        EXPECT_FALSE(fs::exists(directory_ / "frames" / ("frame-000003." + extension)));
    }
}

}  // namespace
