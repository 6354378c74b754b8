// The committed assets against their generators, the BMP loader and libopenmpt.

#include <libopenmpt/libopenmpt.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/bmp.h"
#include "platform/graphics/screen.h"
#include "tests/support/temp_folder.h"

namespace {

// ASSETS_DIR must reach this code as a string literal from the build, like MAKE_HORSE_PATH and
// MAKE_MUSIC_PATH further down.
const std::filesystem::path assets_dir = ASSETS_DIR;

// A file that cannot be opened gives an empty vector rather than an error, so the tests find out
// through their own checks on size or content.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first: 36 04 00 00 gives 0x436 = 1078. The top byte is widened before
// its shift, because as a promoted int it could reach the sign bit. Nothing checks the offset, so
// the caller must know that offset + 3 lies inside the vector.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Lowest byte first and unchecked, as in u32_at; two bytes always fit in an int, so no cast is
// needed.
unsigned u16_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8;
}

struct Generator {
    const char* program;
    const char* asset;
};

TEST(Assets, GeneratorsReproduceTheCommittedFilesByteForByte) {
    const Generator generators[] = {{MAKE_HORSE_PATH, "horse.bmp"}, {MAKE_MUSIC_PATH, "Zu_lom.xm"}};
    for (const Generator& generator : generators) {
        SCOPED_TRACE(generator.asset);
        TempFolder scratch("assets_test");
        const std::filesystem::path made = scratch.path() / generator.asset;
        // The single quotes keep a path with spaces in one piece when the shell splits the
        // command.
        const std::string command =
            std::string("'") + generator.program + "' '" + made.string() + "'";
        // Zero means that the shell ran the generator and that it exited with 0. The assertion
        // ends the whole test, so a failure here leaves later generators untried.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        const std::vector<std::uint8_t> expected = read_bytes(assets_dir / generator.asset);
        const std::vector<std::uint8_t> actual = read_bytes(made);
        ASSERT_FALSE(expected.empty()) << "no committed " << generator.asset;
        // With both ends given, the search stops at the end of the shorter file. The files are
        // equal only if both iterators reach their ends; a made file that is cut short differs at
        // the byte equal to its own length.
        const auto mismatch =
            std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
        EXPECT_TRUE(mismatch.first == expected.end() && mismatch.second == actual.end())
            << "first difference at byte " << (mismatch.first - expected.begin()) << " of "
            << expected.size() << " (made " << actual.size()
            << "); after a deliberate change, run the generator into assets/";
    }
}

TEST(Assets, PictureIsAPalettedBmpThatTheLoaderDrawsWhole) {
    const std::vector<std::uint8_t> bmp = read_bytes(assets_dir / "horse.bmp");
    // 54 bytes are the 14-byte file header and the 40-byte information header; the field reads
    // below do no bounds checks and rely on this.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32_at(bmp, 14), 40u) << "information-header size";
    EXPECT_EQ(u16_at(bmp, 28), 8u) << "bits per pixel";
    EXPECT_EQ(u32_at(bmp, 30), 0u) << "compression";
    const std::int32_t width = static_cast<std::int32_t>(u32_at(bmp, 18));
    const std::int32_t height = static_cast<std::int32_t>(u32_at(bmp, 22));
    EXPECT_TRUE(width >= 160 && width <= 256) << width;
    EXPECT_TRUE(height >= 120 && height <= 192) << height;  // positive: bottom row first

    // The palette fills the bytes between the headers and the pixels, which end the file.
    const std::uint32_t pixel_offset = u32_at(bmp, 10);
    // The division drops a remainder, which the next line catches: an offset of 1078 gives 256
    // entries and 54 + 4 * 256 = 1078, while 1079 also gives 256 and fails.
    const std::uint32_t palette_entries = (pixel_offset - 54) / 4;
    EXPECT_EQ(pixel_offset, 54 + 4 * palette_entries);
    EXPECT_LE(palette_entries, 256u);
    // Rows are padded to a multiple of four bytes, so a width of 161 takes 164.
    const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), pixel_offset + row_bytes * height);
    for (std::size_t offset = pixel_offset; offset < bmp.size(); ++offset) {
        // Only the first width bytes of a row are palette indices; the padding behind them is not
        // checked.
        if ((offset - pixel_offset) % row_bytes < static_cast<std::uint32_t>(width)) {
            ASSERT_LT(bmp[offset], palette_entries) << "pixel index at byte " << offset;
        }
    }

    // Drawn over a marker colour, the picture covers exactly its own rectangle.
    constexpr Colour marker = 0x01020304;
    std::unique_ptr<Screen> screen = open_headless_screen(640, 480);
    {
        // The inner block ends this access before load_bmp is handed the Screen. A pixel later
        // counts as drawn when it no longer holds the marker, so no picture pixel may have that
        // value.
        ScreenAccess access(*screen);
        for (int row = 0; row < 480; ++row) {
            std::fill_n(access.row(row), 640, marker);
        }
    }
    const Result<> result = load_bmp(*screen, (assets_dir / "horse.bmp").string());
    ASSERT_TRUE(result.ok()) << failure_text(result.failure());
    ScreenAccess access(*screen);
    int drawn = 0;
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            const bool inside = row < height && column < width;
            const bool changed = access.row(row)[column] != marker;
            drawn += changed;
            ASSERT_EQ(changed, inside) << "column " << column << ", row " << row;
        }
    }
    // Fails as well for a picture larger than the Screen, whose outer part the loops above would
    // not visit.
    EXPECT_EQ(drawn, width * height);
}

// The user pointer is the log vector passed beside this function when the module is created; each
// message is copied into it.
void collect_log(const char* message, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(message);
}

TEST(Assets, MusicLoadsWithoutWarningAndPlaysOverAMinuteBeforeItLoops) {
    const std::vector<std::uint8_t> xm = read_bytes(assets_dir / "Zu_lom.xm");
    std::vector<std::string> log;
    // The module may log for as long as it lives, so the log is declared first and the module
    // destroyed before it goes out of scope.
    openmpt_module* module = openmpt_module_create_from_memory2(
        xm.data(), xm.size(), collect_log, &log, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(module, nullptr);
    for (const std::string& message : log) {
        ADD_FAILURE() << "libopenmpt: " << message;
    }
    // The library allocates this string, so it has to be released with openmpt_free_string once
    // compared.
    const char* warnings = openmpt_module_get_metadata(module, "warnings");
    EXPECT_STREQ(warnings, "");
    openmpt_free_string(warnings);
    EXPECT_GE(openmpt_module_get_num_channels(module), 4);
    const double seconds = openmpt_module_get_duration_seconds(module);
    EXPECT_GE(seconds, 60.0);

    // One pass at the demo's mixing rate: never silent for long, never clipping.
    constexpr int rate = 64000;
    constexpr std::size_t frames_per_read = 6400;  // a tenth of a second
    std::vector<float> stereo(2 * frames_per_read);
    double total_seconds = 0;
    float peak = 0;
    int quiet_tenths = 0;
    // A module plays once by default and the read then returns 0, which ends the loop. The last
    // block may be shorter than asked for, so only 2 * frames samples of the buffer are current.
    while (std::size_t frames = openmpt_module_read_interleaved_float_stereo(
               module, rate, frames_per_read, stereo.data())) {
        float tenth_peak = 0;
        for (std::size_t i = 0; i < 2 * frames; ++i) {
            tenth_peak = std::max(tenth_peak, std::abs(stereo[i]));
        }
        peak = std::max(peak, tenth_peak);
        // Adds 1 when even the loudest sample of the block stays below 0.01; a single such tenth
        // of a second fails the test.
        quiet_tenths += tenth_peak < 0.01f;
        total_seconds += static_cast<double>(frames) / rate;
    }
    openmpt_module_destroy(module);
    EXPECT_NEAR(total_seconds, seconds, 0.2);
    EXPECT_EQ(quiet_tenths, 0);
    EXPECT_GT(peak, 0.1f);
    // Float output has its full scale at 1.0.
    EXPECT_LT(peak, 1.0f);
}

}  // namespace
