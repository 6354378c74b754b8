#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int mixing_rate = 64000;
constexpr int stereo = 2;

// Little-endian writer for the module file.
struct Bytes {
    std::vector<char> data;

    void u8(unsigned value) { data.push_back(static_cast<char>(value & 0xFF)); }
    void u16(unsigned value) {
        u8(value);
        u8(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    }
    void text(std::string value, std::size_t length) {
        value.resize(length, '\0');
        data.insert(data.end(), value.begin(), value.end());
    }
    void zeros(std::size_t count) { data.insert(data.end(), count, '\0'); }
};

// An XM module of one channel and one pattern of four rows at speed 2 (160 ms at 125 BPM):
// C-4 on row 0 with instrument 1, whose one sample is a looped square wave of 64 bytes.
std::vector<char> tiny_xm() {
    constexpr int rows = 4;
    constexpr int sample_length = 64;
    Bytes xm;
    xm.text("Extended Module: ", 17);
    xm.text("tiny", 20);
    xm.u8(0x1A);
    xm.text("sound test", 20);
    xm.u16(0x0104);  // format version
    xm.u32(276);     // header size, from this field to the end of the order table
    xm.u16(1);       // song length in orders
    xm.u16(0);       // restart position
    xm.u16(1);       // channels
    xm.u16(1);       // patterns
    xm.u16(1);       // instruments
    xm.u16(1);       // flags: linear frequency table
    xm.u16(2);       // ticks per row
    xm.u16(125);     // BPM
    xm.zeros(256);   // order table: pattern 0

    xm.u32(9);  // pattern header size
    xm.u8(0);   // packing type
    xm.u16(rows);
    xm.u16(5 + (rows - 1));  // packed data: one full cell, then empty cells
    xm.u8(49);               // C-4
    xm.u8(1);                // instrument
    xm.u8(0);                // volume column
    xm.u8(0);                // effect
    xm.u8(0);                // effect parameter
    for (int row = 1; row < rows; ++row) {
        xm.u8(0x80);  // packed cell with nothing in it
    }

    xm.u32(263);  // instrument header size
    xm.text("square", 22);
    xm.u8(0);      // type
    xm.u16(1);     // samples
    xm.u32(40);    // sample header size
    xm.zeros(96);  // every note plays sample 0
    xm.zeros(96);  // volume and panning envelopes
    xm.zeros(16);  // envelope counts, sustain and loop points, types, vibrato, fadeout
    xm.zeros(22);  // reserved

    xm.u32(sample_length);
    xm.u32(0);              // loop start
    xm.u32(sample_length);  // loop length
    xm.u8(64);              // volume
    xm.u8(0);               // finetune
    xm.u8(1);               // forward loop, 8-bit
    xm.u8(128);             // panning: centre
    xm.u8(0);               // relative note
    xm.u8(0);               // reserved
    xm.text("square", 22);
    // Sample data is stored as deltas from the previous value.
    int previous = 0;
    for (int index = 0; index < sample_length; ++index) {
        const int value = index < sample_length / 2 ? 64 : -64;
        xm.u8(static_cast<unsigned>(value - previous));
        previous = value;
    }
    return xm.data;
}

using test_files::write_file;

std::vector<float> read_samples(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), samples.size() * sizeof(float),
                reinterpret_cast<char*>(samples.data()));
    return samples;
}

float peak(std::span<const float> samples) {
    float result = 0.0f;
    for (const float sample : samples) {
        result = std::max(result, std::abs(sample));
    }
    return result;
}

// The last `duration` of a recording.
std::span<const float> tail(std::span<const float> samples, std::chrono::milliseconds duration) {
    const auto count = static_cast<std::size_t>(duration.count() * mixing_rate / 1000 * stereo);
    return samples.last(std::min(count, samples.size()));
}

// The first `duration` of a recording from its first sound: the same stretch of the song in any
// recording of it, however much silence the device wrote before the song began.
std::span<const float> opening(std::span<const float> samples, std::chrono::milliseconds duration) {
    const auto first_sound =
        std::find_if(samples.begin(), samples.end(), [](float sample) { return sample != 0.0f; });
    const auto count = static_cast<std::size_t>(duration.count() * mixing_rate / 1000 * stereo);
    const std::span<const float> from_sound =
        samples.subspan(static_cast<std::size_t>(first_sound - samples.begin()));
    return from_sound.first(std::min(count, from_sound.size()));
}

// Threads of this process that SDL named as audio device threads.
int audio_thread_count() {
    int count = 0;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.starts_with("SDLAudio") ? 1 : 0;
    }
    return count;
}

class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        module_file = (directory / "tiny.xm").string();
        write_file(module_file, tiny_xm());
    }

    static void use_driver(const char* driver, const fs::path& disk_file = {}) {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
    }

    // An output on the driver in use; null, and the test failed, when it did not open.
    static std::unique_ptr<SoundOutput> open_output() {
        Result<std::unique_ptr<SoundOutput>> opened = open_sound_output(mixing_rate);
        EXPECT_TRUE(opened) << failure_text(opened.failure());
        return opened ? std::move(*opened) : nullptr;
    }

    // What the disk driver wrote while `play` ran with the output open.
    std::vector<float> record(const std::function<void(SoundOutput&)>& play) {
        const fs::path disk_file = directory / "output.raw";
        use_driver("disk", disk_file);
        if (std::unique_ptr<SoundOutput> output = open_output()) {
            play(*output);
        }
        return read_samples(disk_file);
    }

    // Waits until the disk driver has written `duration` of sound more than it had when called
    // (a slow machine writes silence while the song loads), so that what a test compares does
    // not depend on how busy the machine is; gives up after five seconds.
    void wait_until_recorded(std::chrono::milliseconds duration) const {
        const fs::path disk_file = directory / "output.raw";
        const auto written = [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(disk_file, error);
            return error ? std::uintmax_t{0} : size;
        };
        const std::uintmax_t wanted =
            written() + static_cast<std::uintmax_t>(duration.count() * mixing_rate / 1000 * stereo *
                                                    sizeof(float));
        for (int poll = 0; poll < 500 && written() < wanted; ++poll) {
            std::this_thread::sleep_for(10ms);
        }
    }

    // The test module, loaded; null, and the test failed, when it did not load.
    Song* load_module(SoundOutput& output) const {
        const Result<Song*> song = output.load_song(module_file.c_str());
        EXPECT_TRUE(song) << failure_text(song.failure());
        return song ? *song : nullptr;
    }

    TempFolder folder{"kurvolino-sound"};
    fs::path directory = folder.path();
    std::string module_file;
};

TEST_F(SoundTest, WhatIsNoModuleFailsWithItsReasonAndPrintsNothing) {
    const std::string text = "This is not a tracker module.\n";
    const std::vector<char> module = tiny_xm();
    write_file(directory / "empty.xm", {});
    write_file(directory / "text.xm", text);
    write_file(directory / "truncated.xm", std::span(module).first(60));
    // A FIFO with no writer would block the load for ever.
    ASSERT_EQ(::mkfifo((directory / "fifo.xm").c_str(), 0600), 0);
    // Sparse: refused from its size alone, the limit itself is read (and is no module).
    constexpr off_t limit = 64 * 1024 * 1024;
    write_file(directory / "huge.xm", {});
    ASSERT_EQ(::truncate((directory / "huge.xm").c_str(), limit + 1), 0);
    write_file(directory / "limit.xm", {});
    ASSERT_EQ(::truncate((directory / "limit.xm").c_str(), limit), 0);

    struct Case {
        const char* name;
        std::string file_name;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", (directory / "missing.xm").string(), "cannot open: No such file or directory"},
        {"empty", (directory / "empty.xm").string(), "empty file"},
        {"text", (directory / "text.xm").string(), "not a tracker module"},
        {"header only", (directory / "truncated.xm").string(), "not a tracker module"},
        {"directory", directory.string(), "cannot open: Is a directory"},
        {"fifo", (directory / "fifo.xm").string(), "cannot open: not a regular file"},
        {"over 64 MiB", (directory / "huge.xm").string(), "over 64 MiB, too large for a module"},
        {"64 MiB", (directory / "limit.xm").string(), "not a tracker module"},
    };
    use_driver("dummy");
    const std::unique_ptr<SoundOutput> output = open_output();
    ASSERT_NE(output, nullptr);
    for (const Case& item : cases) {
        testing::internal::CaptureStderr();
        const Result<Song*> song = output->load_song(item.file_name.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << item.name;
        ASSERT_FALSE(song) << item.name;
        EXPECT_EQ(failure_text(song.failure()), item.reason) << item.name;
    }
    const Result<Song*> unnamed = output->load_song(nullptr);
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(failure_text(unnamed.failure()), "no file name");

    output->free_song(load_module(*output));
}

TEST_F(SoundTest, PlayingSongReachesTheDeviceAndLoops) {
    const std::vector<float> samples = record([this](SoundOutput& output) {
        Song* song = load_module(output);
        ASSERT_NE(song, nullptr);
        output.set_master_volume(song, 255);
        output.play_song(song);
        // Calls with a null handle leave the playing song alone.
        output.set_master_volume(nullptr, 0);
        output.play_song(nullptr);
        output.stop_song(nullptr);
        output.free_song(nullptr);
        // The module lasts 160 ms; the end of the recording lies in its third pass.
        std::this_thread::sleep_for(400ms);
        output.stop_song(song);
        output.free_song(song);
    });
    ASSERT_GT(samples.size(), tail(samples, 100ms).size());
    EXPECT_GT(peak(samples), 0.01f);
    EXPECT_GT(peak(tail(samples, 100ms)), 0.01f);
}

TEST_F(SoundTest, MasterVolumeScalesTheOutput) {
    // Over the same 100 ms of the song each time: a recording that ran longer on a busy machine
    // would reach a louder part of it.
    const auto peak_at = [this](int volume) {
        const std::vector<float> samples = record([&](SoundOutput& output) {
            Song* song = load_module(output);
            output.set_master_volume(song, volume);
            output.play_song(song);
            wait_until_recorded(150ms);
            output.free_song(song);
        });
        return peak(opening(samples, 100ms));
    };
    const float full = peak_at(255);
    ASSERT_GT(full, 0.01f);
    EXPECT_EQ(peak_at(0), 0.0f);
    EXPECT_NEAR(peak_at(128) / full, 128.0f / 255.0f, 0.01f);
}

TEST_F(SoundTest, StopSilencesTheDevice) {
    const std::vector<float> samples = record([this](SoundOutput& output) {
        Song* song = load_module(output);
        output.play_song(song);
        wait_until_recorded(150ms);
        output.stop_song(song);
        std::this_thread::sleep_for(250ms);
        output.free_song(song);
    });
    EXPECT_GT(peak(samples), 0.01f);
    EXPECT_EQ(peak(tail(samples, 100ms)), 0.0f);
}

// Run under the sanitizers: songs released while the audio thread renders them.
TEST_F(SoundTest, SongsCanBeFreedWhilePlaying) {
    use_driver("dummy");
    const std::unique_ptr<SoundOutput> output = open_output();
    ASSERT_NE(output, nullptr);
    for (int round = 0; round < 20; ++round) {
        Song* song = load_module(*output);
        output->play_song(song);
        std::this_thread::sleep_for(5ms);
        output->set_master_volume(song, round * 12);
        output->free_song(song);
    }
}

TEST_F(SoundTest, WithoutADeviceOpeningSaysWhyAndPrintsNothing) {
    struct Case {
        const char* name;
        const char* driver;
        fs::path disk_file;
        int rate;
        const char* reason;  // none: SDL's own, after what failed
    };
    const Case cases[] = {
        {"unknown driver", "no-such-driver", {}, mixing_rate, nullptr},
        {"disk file that cannot be created", "disk", directory / "missing" / "output.raw",
         mixing_rate, nullptr},
        // alsa-lib has lines of its own to say about a device it does not know.
        {"ALSA device that does not exist", "alsa", {}, mixing_rate, nullptr},
        {"rate below the range",
         "dummy",
         {},
         7999,
         "cannot open a sound device: the mixing rate must be 8000 to 192000 Hz, not 7999"},
        {"rate above the range",
         "dummy",
         {},
         192001,
         "cannot open a sound device: the mixing rate must be 8000 to 192000 Hz, not 192001"},
    };
    setenv("AUDIODEV", "no-such-device", 1);
    for (const Case& item : cases) {
        use_driver(item.driver, item.disk_file);
        testing::internal::CaptureStderr();
        const Result<std::unique_ptr<SoundOutput>> opened = open_sound_output(item.rate);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << item.name;
        ASSERT_FALSE(opened) << item.name;
        const std::string line = failure_text(opened.failure());
        if (item.reason != nullptr) {
            EXPECT_EQ(line, item.reason);
        } else {
            EXPECT_TRUE(line.starts_with("cannot open a sound device: ")) << line;
            EXPECT_GT(line.size(), std::string("cannot open a sound device: ").size()) << line;
        }
    }
}

TEST_F(SoundTest, DestroyingTheOutputLeavesNoAudioThread) {
    use_driver("dummy");
    std::unique_ptr<SoundOutput> output = open_output();
    ASSERT_NE(output, nullptr);
    Song* song = load_module(*output);
    output->play_song(song);
    EXPECT_EQ(audio_thread_count(), 1);
    output->free_song(song);
    output.reset();
    EXPECT_EQ(audio_thread_count(), 0);
}

}  // namespace
