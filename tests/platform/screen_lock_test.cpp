#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/graphics/draw.h"
#include "platform/graphics/image.h"
#include "platform/graphics/screen.h"
#include "tests/support/frame_work.h"

namespace {

using namespace std::chrono_literals;

// Each drawing call on the Screen waits while another thread holds the screen lock.
TEST(ScreenLock, DrawingWaitsForTheLock) {
    const auto source = image_create(3, 17, 0x00FFFFFF);
    const std::pair<const char*, std::function<void(Screen&)>> calls[] = {
        {"put_image copy",
         [&](Screen& screen) { put_image(screen, 4, 4, *source, 0, 0, 2, 16, PutMode::copy); }},
        {"put_image blend",
         [&](Screen& screen) {
             put_image(screen, 4, 4, *source, 0, 0, 2, 16, PutMode::blend, 75);
         }},
        {"draw_line", [](Screen& screen) { draw_line(screen, 5, 0, 5, 30, 0x00FFFFFF); }},
        {"set_pixel", [](Screen& screen) { set_pixel(screen, 5, 5, 0x00FFFFFF); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        auto screen = open_headless_screen(64, 48);
        std::atomic<bool> done = false;
        std::thread drawer;
        {
            ScreenAccess held(*screen);
            drawer = std::thread([&, &draw = call] {
                draw(*screen);
                done = true;
            });
            std::this_thread::sleep_for(50ms);
            EXPECT_FALSE(done);
        }
        drawer.join();
        EXPECT_TRUE(done);
        ScreenAccess access(*screen);
        EXPECT_NE(access.row(5)[5], 0u);
        EXPECT_TRUE(access.row_marked(5));
    }
}

void draw_two_frames(Screen& screen) {
    FrameState state = frame_work::state_before_frame(300);
    for (int frame = 0; frame < 2; ++frame) {
        run_frame(screen, state);
    }
}

// A stand-in for the presentation thread takes marked rows and clears them while frames are
// drawn: under ThreadSanitizer this shows that no drawing call touches the Screen unlocked;
// anywhere, that the frames come out as they do with no presenter.
TEST(ScreenLock, DrawingAndPresentingShareTheScreen) {
    auto alone = open_headless_screen(640, 480);
    draw_two_frames(*alone);

    auto screen = open_headless_screen(640, 480);
    std::atomic<bool> drawing = true;
    std::atomic<int> passes = 0;
    std::atomic<Colour> presented = 0;  // keeps the reads from being optimised away
    std::thread presenter([&] {
        Colour checksum = 0;
        while (drawing) {
            {
                ScreenAccess access(*screen);
                for (int row = 0; row < access.height(); ++row) {
                    if (access.row_marked(row)) {
                        checksum += access.row(row)[0];
                    }
                }
                access.clear_marks();
            }
            ++passes;
            std::this_thread::sleep_for(1ms);
        }
        presented = checksum;
    });
    while (passes == 0) {
        std::this_thread::yield();
    }
    draw_two_frames(*screen);
    drawing = false;
    presenter.join();
    EXPECT_EQ(copy_screen_pixels(*screen), copy_screen_pixels(*alone));
}

// Threads that take the lock at once, some holding it long enough that the others spin out and
// sleep, never hold it together and none is left asleep: every increment of a plain pixel made
// under it counts.
TEST(ScreenLock, ExcludesAndWakesEveryTaker) {
    auto screen = open_headless_screen(4, 4);
    constexpr int thread_count = 6;
    constexpr int takes_per_thread = 5000;
    std::vector<std::thread> takers;
    for (int taker = 0; taker < thread_count; ++taker) {
        takers.emplace_back([&screen, taker] {
            for (int take = 0; take < takes_per_thread; ++take) {
                ScreenAccess access(*screen);
                ++access.row(0)[0];
                if (taker == 0 && take % 100 == 0) {
                    std::this_thread::sleep_for(100us);
                }
            }
        });
    }
    for (std::thread& taker : takers) {
        taker.join();
    }
    ScreenAccess access(*screen);
    EXPECT_EQ(access.row(0)[0], static_cast<Colour>(thread_count * takes_per_thread));
}

// The runs a presenter copies in one piece: touching runs are one, and the first and last rows
// begin and end runs like any other.
TEST(ScreenAccess, YieldsEachRunOfMarkedRowsOnce) {
    using Runs = std::vector<std::pair<int, int>>;  // first row, row count
    const std::pair<Runs, Runs> cases[] = {
        {{}, {}},
        {{{0, 1}}, {{0, 1}}},
        {{{7, 1}}, {{7, 1}}},
        {{{0, 8}}, {{0, 8}}},
        {{{1, 2}, {3, 1}, {5, 2}}, {{1, 3}, {5, 2}}},
        {{{0, 1}, {2, 1}, {4, 1}, {6, 2}}, {{0, 1}, {2, 1}, {4, 1}, {6, 2}}},
    };
    for (const auto& [marked, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(marked));
        auto screen = open_headless_screen(4, 8);
        ScreenAccess access(*screen);
        for (const auto& [first_row, row_count] : marked) {
            access.mark_rows(first_row, row_count);
        }
        Runs runs;
        access.for_each_marked_run(
            [&](int first_row, int row_count) { runs.emplace_back(first_row, row_count); });
        EXPECT_EQ(runs, expected);
    }
}

}  // namespace
