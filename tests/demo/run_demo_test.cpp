#include "demo/run_demo.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/screen.h"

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
    const DemoEnd end = run_demo(host);
    EXPECT_TRUE(end.screen_opened);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1}));
}

TEST(RunDemo, NoScreenEndsTheRunWithItsReasonBeforeAnyDrawing) {
    DemoHost host;
    host.open_screen = [] { return OpenedScreen{nullptr, "no display"}; };
    host.play_sound = false;
    bool called = false;
    host.after_drawing = [&](std::int64_t, Screen&) { return called = true; };
    const DemoEnd end = run_demo(host);
    EXPECT_FALSE(end.screen_opened);
    EXPECT_EQ(end.screen_error, "no display");
    EXPECT_FALSE(called);
}

}  // namespace
