#include "demo/run_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/screen.h"
#include "tests/support/temp_folder.h"

// The test's own song handle; the demo only passes it on.
struct Song {};

namespace {

using Log = std::vector<std::string>;

OpenedScreen headless_screen() {
    return OpenedScreen{open_headless_screen(640, 480)};
}

// A sound output that writes every call into the log; a song loads only when `song_loads`.
class LoggingOutput final : public SoundOutput {
public:
    LoggingOutput(Log& log, bool song_loads) : log_(log), song_loads_(song_loads) {}
    ~LoggingOutput() override { log_.push_back("close"); }
    LoggingOutput(const LoggingOutput&) = delete;
    LoggingOutput& operator=(const LoggingOutput&) = delete;

    Result<Song*> load_song(const char* file_name) override {
        log_.push_back(std::string("load ") + file_name);
        if (!song_loads_) {
            return Failure{"open", {}, "No such file or directory"};
        }
        return &song_;
    }
    void set_master_volume(Song* song, int volume) override {
        log_.push_back(name(song) + " volume " + std::to_string(volume));
    }
    void play_song(Song* song) override { log_.push_back(name(song) + " play"); }
    void stop_song(Song* song) override { log_.push_back(name(song) + " stop"); }
    void free_song(Song* song) override { log_.push_back(name(song) + " free"); }

private:
    std::string name(const Song* song) const { return song == &song_ ? "song" : "null"; }

    Log& log_;
    const bool song_loads_;
    Song song_;
};

// A host whose caption, Screen, sound and frames all write into `log`; the run ends after
// `frames` frames.
DemoHost logging_host(Log& log, std::int64_t frames, bool song_loads = false) {
    DemoHost host;
    host.set_caption = [&log](std::string_view caption) {
        log.push_back("caption " + std::string(caption));
    };
    host.open_screen = [&log] {
        log.push_back("screen");
        return headless_screen();
    };
    host.open_sound = [&log, song_loads](int mixing_rate) {
        log.push_back("sound " + std::to_string(mixing_rate));
        return Result<std::unique_ptr<SoundOutput>>(
            std::make_unique<LoggingOutput>(log, song_loads));
    };
    host.sound_refused = [&log](const Failure& failure) {
        log.push_back("no sound: " + failure_text(failure));
    };
    host.asset_refused = [&log](DemoAsset asset, const char* file_name, const Failure& failure) {
        log.push_back((asset == DemoAsset::picture ? "no picture " : "no music ") +
                      std::string(file_name) + ": " + failure_text(failure));
    };
    host.seed = 1;
    host.after_drawing = [&log, frames](std::int64_t frame, Screen&) {
        log.push_back("frame " + std::to_string(frame));
        return frame < frames;
    };
    return host;
}

// Each test runs in a folder of its own, without the music.
class RunDemo : public testing::Test {
protected:
    void SetUp() override {
        before_ = std::filesystem::current_path();
        // A picture the demo refuses, so that its report shows where it comes.
        std::filesystem::create_directories(folder_.path() / "horse.bmp");
        std::filesystem::current_path(folder_.path());
    }
    void TearDown() override { std::filesystem::current_path(before_); }

private:
    const TempFolder folder_{"run-demo"};
    std::filesystem::path before_;
};

// What each seam is asked for, and when: the caption before the Screen, the sound right after
// it with the demo's mixing settings, the song's calls around the backdrop and the frames with
// the handle the load gave (null when it failed), last the output's shutting down.
TEST_F(RunDemo, CallsTheHostsSeamsInTheDemosOrder) {
    for (const bool song_loads : {true, false}) {
        SCOPED_TRACE(song_loads ? "song loads" : "song missing");
        Log log;
        DemoHost host = logging_host(log, 2, song_loads);
        ASSERT_TRUE(run_demo(host).ok());
        const std::string song = song_loads ? "song" : "null";
        Log expected = {"caption Kurvolino", "screen", "sound 64000", "load Zu_lom.xm"};
        if (!song_loads) {
            expected.push_back("no music Zu_lom.xm: cannot open: No such file or directory");
        }
        expected.insert(expected.end(),
                        {song + " volume 255", song + " play",
                         "no picture horse.bmp: cannot open: Is a directory", "frame 0", "frame 1",
                         "frame 2", song + " stop", song + " free", "close"});
        EXPECT_EQ(log, expected);
    }
}

// Without sound output the host hears why once, and no song is tried; a host without a sound
// seam hears nothing of sound at all. Either way the frames run as before.
TEST_F(RunDemo, RunsSilentWithoutSoundOutput) {
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "output refused" : "no sound seam");
        Log log;
        DemoHost host = logging_host(log, 1);
        if (refused) {
            host.open_sound = [](int) {
                return Result<std::unique_ptr<SoundOutput>>(
                    Failure{"open", "a sound device", "Audio target 'bogus' not available"});
            };
        } else {
            host.open_sound = nullptr;
        }
        host.set_caption = nullptr;
        ASSERT_TRUE(run_demo(host).ok());
        Log expected = {"screen"};
        if (refused) {
            expected.push_back(
                "no sound: cannot open a sound device: Audio target 'bogus' not available");
        }
        expected.insert(expected.end(), {"no picture horse.bmp: cannot open: Is a directory",
                                         "frame 0", "frame 1"});
        EXPECT_EQ(log, expected);
    }
}

TEST_F(RunDemo, EscapeHeldFromTheStartStillDrawsBackdropAndOneFrame) {
    Log log;
    DemoHost host = logging_host(log, 1000);
    host.open_sound = nullptr;
    host.asset_refused = nullptr;
    host.open_screen = [] {
        auto screen = open_headless_screen(640, 480);
        ScreenAccess(*screen).set_key_down(1, true);
        return OpenedScreen{std::move(screen)};
    };
    ASSERT_TRUE(run_demo(host).ok());
    EXPECT_EQ(log, (Log{"caption Kurvolino", "frame 0", "frame 1"}));
}

TEST_F(RunDemo, NoScreenEndsTheRunWithItsReasonBeforeAnyDrawingOrSound) {
    Log log;
    DemoHost host = logging_host(log, 1000);
    host.open_screen = [] {
        return OpenedScreen{Failure{"open", "a 640x480 window", "no display"}};
    };
    const Result<> run = run_demo(host);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(failure_text(run.failure()), "cannot open a 640x480 window: no display");
    EXPECT_EQ(log, (Log{"caption Kurvolino"}));
}

}  // namespace
