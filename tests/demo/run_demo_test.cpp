#include "demo/run_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/screen.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(RunDemo, EscapeHeldFromTheStartStillDrawsBackdropAndOneFrame) {
    DemoHost host;
    host.open_screen = [] {
        auto screen = open_headless_screen(640, 480);
        ScreenAccess(*screen).set_key_down(1, true);
        return OpenedScreen{std::move(screen), {}};
    };
    host.play_sound = false;
    host.seed = 1;
    std::vector<std::int64_t> frames;
    host.after_drawing = [&](std::int64_t frame, Screen&) {
        frames.push_back(frame);
        return true;
    };
    const std::optional<Failure> no_screen = run_demo(host);
    EXPECT_FALSE(no_screen.has_value());
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1}));
}

TEST(RunDemo, NoScreenEndsTheRunWithItsReasonBeforeAnyDrawing) {
    DemoHost host;
    host.open_screen = [] {
        return OpenedScreen{nullptr, {"open", "a 640x480 window", "no display"}};
    };
    host.play_sound = false;
    bool called = false;
    host.after_drawing = [&](std::int64_t, Screen&) { return called = true; };
    const std::optional<Failure> no_screen = run_demo(host);
    ASSERT_TRUE(no_screen.has_value());
    EXPECT_EQ(failure_text(*no_screen), "cannot open a 640x480 window: no display");
    EXPECT_FALSE(called);
}

// The host hears of a refused picture once, with its reason; without play_sound the music is
// never tried, so nothing is said of it.
TEST(RunDemo, RefusedPictureIsReportedToTheHost) {
    const std::filesystem::path before = std::filesystem::current_path();
    const TempFolder folder("run-demo-refused");
    std::filesystem::create_directories(folder.path() / "horse.bmp");
    std::filesystem::current_path(folder.path());

    DemoHost host;
    host.open_screen = [] { return OpenedScreen{open_headless_screen(640, 480), {}}; };
    host.play_sound = false;
    host.seed = 1;
    host.after_drawing = [](std::int64_t, Screen&) { return false; };
    std::vector<std::string> reports;
    host.asset_refused = [&](DemoAsset asset, const char* file_name, const Failure& failure) {
        reports.push_back((asset == DemoAsset::picture ? "picture " : "music ") +
                          std::string(file_name) + ": " + failure_text(failure));
    };
    run_demo(host);

    std::filesystem::current_path(before);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"picture horse.bmp: cannot open: Is a directory"}));
}

}  // namespace
