/*
 * Exercises a Screen and the thread that presents it, mostly on SDL's dummy driver, then the
 * placement, timing, pointer and quiet-stderr helpers on their own. Tests draw through a
 * short-lived ScreenAccess, mark the changed rows, and learn that the presentation thread has
 * caught up by polling until the marks are gone. Where the pixels themselves matter, SavedPresents
 * makes the driver write each present to a folder, and the tests count and read those files. It
 * has to be constructed before the Screen, so that the window is closed before the working
 * directory is put back. Cases that end a process run in a child and are judged by its exit status
 * or its standard error.
 */
#include "platform/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/draw.h"
#include "platform/graphics/image.h"
#include "platform/window/present_timing.h"
#include "platform/window/quiet_stderr.h"
#include "platform/window/screen_placement.h"
#include "platform/window/window_events.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A window on SDL's dummy video driver: the whole presentation thread with no display, and
// none of the GL libraries whose own leaks and threads the sanitizers would report.
std::unique_ptr<Screen> open_test_window(const WindowOptions& options = {}) {
    OpenedScreen opened = open_screen_with_video_driver(640, 480, 32, "dummy", options);
    if (!opened) {
        // A non-fatal failure, since a function that returns a value cannot use ASSERT. Callers
        // check for null before they use the Screen.
        ADD_FAILURE() << failure_text(opened.failure());
        return nullptr;
    }
    return std::move(*opened);
}

// The access ends on return, so marks_cleared_soon sleeps between polls without holding one.
bool any_row_marked(Screen& screen) {
    ScreenAccess access(screen);
    for (int row = 0; row < access.height(); ++row) {
        if (access.row_marked(row)) {
            return true;
        }
    }
    return false;
}

// True once the presentation thread has shown every marked row, false after two seconds.
bool marks_cleared_soon(Screen& screen) {
    // A steady clock keeps the limit at two seconds even if the system time is changed meanwhile.
    const Clock::time_point deadline = Clock::now() + 2s;
    while (any_row_marked(screen)) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The access is gone when this returns, so a caller may go straight on to wait for the mark to
// clear. Nothing is shown on the strength of the pixels alone: the mark is what asks for the row.
void mark_a_row(Screen& screen, int row, Colour colour) {
    ScreenAccess access(screen);
    std::fill_n(access.row(row), access.width(), colour);
    access.mark_rows(row, 1);
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedVariable {
public:
    // A null value means that the variable is to be unset for the object's life.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string at once, because the pointer from getenv may no longer be valid
            // after the setenv or unsetenv below.
            old_value_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        // The optional tells a variable that was unset from one that was set but empty; the first
        // is removed again, the second gets its empty value back.
        if (old_value_) {
            setenv(name_.c_str(), old_value_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_value_;
};

// Every present of the window on SDL's dummy driver, which saves each as a BMP file in the
// working directory; for the life of the object that is a new folder of its own.
class SavedPresents {
public:
    // The members are initialised before this body runs, so the variable is set, the folder exists
    // and the old directory has been noted before the working directory changes.
    SavedPresents() : previous_folder_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_);
    }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // folder by the time its owner goes.
    ~SavedPresents() { std::filesystem::current_path(previous_folder_); }
    SavedPresents(const SavedPresents&) = delete;
    SavedPresents& operator=(const SavedPresents&) = delete;

    // Counts every entry in the folder, which works because the folder starts new and receives
    // nothing but presents.
    int count() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder_),
                                              std::filesystem::directory_iterator()));
    }

    // Waits until there are more than `count` presents and none has come for 100 ms; returns
    // how many there are then, or -1 after two seconds without more.
    int wait_for_more_than(int count) const {
        const Clock::time_point deadline = Clock::now() + 2s;
        int seen = this->count();
        while (seen <= count) {
            if (Clock::now() > deadline) {
                return -1;
            }
            std::this_thread::sleep_for(5ms);
            seen = this->count();
        }
        // Settles the count: each new file restarts the 100 ms. With 1 seen at first and 2 after
        // the first sleep, it sleeps again and returns 2 if no third has come. The two-second
        // limit does not apply here, so the presents must stop at some point for this to return.
        for (;;) {
            std::this_thread::sleep_for(100ms);
            const int now = this->count();
            if (now == seen) {
                return seen;
            }
            seen = now;
        }
    }

    // The newest present's pixels as 0x00RRGGBB, row after row, with its width; empty when it
    // cannot be read.
    std::vector<Colour> newest(int& width) const {
        std::string newest_file;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            // Only the part from the last hyphen is compared. Its zero-padded digits sort as
            // numbers, "-00000009.bmp" before "-00000010.bmp", while whole names would let the
            // window id decide. The test for an empty name comes first because rfind finds no
            // hyphen in it and substr would throw.
            const std::string name = entry.path().filename().string();
            // "SDL_window<id>-<frame, 8 digits>.bmp"
            if (newest_file.empty() ||
                name.substr(name.rfind('-')) > newest_file.substr(newest_file.rfind('-'))) {
                newest_file = name;
            }
        }
        std::vector<Colour> pixels;
        SDL_Surface* loaded = SDL_LoadBMP((folder_ / newest_file).string().c_str());
        if (loaded == nullptr) {
            return pixels;
        }
        // The file may be stored in another pixel format; after the conversion each pixel is one
        // 32-bit value that can be compared with a Colour.
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
        SDL_FreeSurface(loaded);
        if (converted == nullptr) {
            return pixels;
        }
        width = converted->w;
        for (int row = 0; row < converted->h; ++row) {
            // Rows start pitch bytes apart, which may be more than the width times four, so the
            // start of each row is worked out in bytes before the cast.
            const auto* line = reinterpret_cast<const Colour*>(
                static_cast<const unsigned char*>(converted->pixels) + row * converted->pitch);
            for (int column = 0; column < converted->w; ++column) {
                // The top byte carries no colour in this format, so it is cleared to make
                // comparisons exact.
                pixels.push_back(line[column] & 0x00FFFFFF);
            }
        }
        SDL_FreeSurface(converted);
        return pixels;
    }

private:
    // The order of these members matters: folder_ takes its value from scratch_ and must come
    // after it.
    ScopedVariable save_presents_{"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"};
    TempFolder scratch_{"window_test_presents"};
    std::filesystem::path folder_ = scratch_.path();
    std::filesystem::path previous_folder_;
};

// ASSERT_EQ leaves only this function when it fails; the calling test records the failure and goes
// on. SDL_PushEvent returns 1 for an event that was queued, 0 for one that was filtered out and a
// negative number on error.
void push_window_event(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(Window, PresentsWhenRowsChangeOrTheWindowIsUncoveredOnly) {
    const SavedPresents presents;
    std::unique_ptr<Screen> screen = open_test_window();
    ASSERT_NE(screen, nullptr);
    int shown = presents.wait_for_more_than(0);
    ASSERT_GT(shown, 0) << "the window opens shown";

    // The wait above has already seen 100 ms without a present; another 100 ms must add none, or
    // the thread is presenting with no reason.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(presents.count(), shown) << "presented though nothing changed";

    mark_a_row(*screen, 7, 0x00FF8000);
    shown = presents.wait_for_more_than(shown);
    ASSERT_GT(shown, 0) << "a changed row was not presented";
    int width = 0;
    // At scale 1 the window is 640 pixels wide, so index 7 * 640 + 3 = 4483 is the fourth pixel of
    // row 7.
    EXPECT_EQ(presents.newest(width).at(7 * 640 + 3), 0x00FF8000u);

    // No row is marked here, so the event alone has to bring about the new present.
    for (const SDL_WindowEventID what : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        push_window_event(what);
        shown = presents.wait_for_more_than(shown);
        EXPECT_GT(shown, 0) << "not shown again after window event " << what;
    }
}

// Each Screen pixel a scale × scale block of exactly its colour, in the window or centred on
// the dummy driver's 1024 × 768 desktop with black round it. A scale too large for that
// desktop gives way to the largest that fits, and the caller hears of it.
TEST(Window, ShowsEachScreenPixelAsABlockOfTheScaleThatFits) {
    const struct {
        const char* what;
        WindowOptions options;
        int width;  // of the window's client area
        // The scale expected on show, not the one asked for: scale 2 needs 1280 × 960, more than
        // the 1024 × 768 desktop, so 1 is expected.
        int scale;
        // Where the Screen's top left pixel lands. Full screen centres it: (1024 - 640) / 2 = 192
        // and (768 - 480) / 2 = 144.
        int left;
        int top;
        // Whether scale_reduced is to be called. The fitting scale also ends at 1 but is not
        // reported, as no larger number was asked for.
        bool reduced;
    } cases[] = {
        {"one to one", {}, 640, 1, 0, 0, false},
        {"scale 2 does not fit 1024x768", {.scale = 2}, 640, 1, 0, 0, true},
        {"scale 8 neither", {.scale = 8}, 640, 1, 0, 0, true},
        {"the fitting scale", {.scale = fitting_scale}, 640, 1, 0, 0, false},
        {"full screen", {.fullscreen = true}, 1024, 1, 192, 144, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SavedPresents presents;
        // Declared before the Screen, so that it outlives the window whose callback refers to it.
        std::vector<std::vector<int>> reductions;
        WindowOptions options = c.options;
        options.scale_reduced = [&](int shown_scale, int area_width, int area_height) {
            reductions.push_back({shown_scale, area_width, area_height});
        };
        std::unique_ptr<Screen> screen = open_test_window(options);
        ASSERT_NE(screen, nullptr);
        // Comparing whole lists also checks the number of calls: exactly one, {1, 1024, 768}, for
        // a reduced scale, and none otherwise.
        const std::vector<std::vector<int>> expected_reductions =
            c.reduced ? std::vector<std::vector<int>>{{c.scale, 1024, 768}}
                      : std::vector<std::vector<int>>{};
        EXPECT_EQ(reductions, expected_reductions);
        int shown = presents.wait_for_more_than(0);
        ASSERT_GT(shown, 0);
        {
            // The braces end the access before the wait below. The last two rows are used because
            // a mistake in scale or offset shows most at the far edge.
            ScreenAccess access(*screen);
            std::fill_n(access.row(478), 640, 0x00102030);
            access.row(479)[0] = 0x00FFFFFF;
            access.row(479)[1] = 0x0000FF00;
            access.row(479)[639] = 0xFF0000FF;  // the top byte is no alpha
            access.mark_rows(478, 2);
        }
        ASSERT_GT(presents.wait_for_more_than(shown), 0);
        int width = 0;
        const std::vector<Colour> pixels = presents.newest(width);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(static_cast<int>(pixels.size()) % width, 0);
        // Using at() turns a position outside the picture into an exception, which fails the test,
        // instead of a stray read.
        const auto shown_at = [&](int column, int row) {
            return pixels.at(static_cast<std::size_t>(row) * width + column);
        };
        // Column 2 of row 479 is never drawn and must still be black, which shows that the green
        // beside it did not spread.
        const struct {
            int column;
            int row;
            Colour colour;
        } screen_pixels[] = {
            {0, 478, 0x00102030}, {639, 478, 0x00102030},
            {0, 479, 0x00FFFFFF}, {1, 479, 0x0000FF00},
            {2, 479, 0},          {639, 479, 0x000000FF},
        };
        // Checks every window pixel of the block that one Screen pixel covers. In full screen,
        // Screen pixel (639, 479) is looked up at column 192 + 639 = 831, row 144 + 479 = 623.
        for (const auto& pixel : screen_pixels) {
            for (int dy = 0; dy < c.scale; ++dy) {
                for (int dx = 0; dx < c.scale; ++dx) {
                    EXPECT_EQ(shown_at(c.left + pixel.column * c.scale + dx,
                                       c.top + pixel.row * c.scale + dy),
                              pixel.colour)
                        << "Screen pixel (" << pixel.column << ", " << pixel.row << ") + (" << dx
                        << ", " << dy << ")";
                }
            }
        }
        // Looks at the pixels just outside the picture: columns 191 and 832, and row 624. The
        // plain 640 and 480 are enough because each case is shown at scale 1.
        if (c.left > 0) {
            EXPECT_EQ(shown_at(c.left - 1, c.top + 479), 0u) << "left border";
            EXPECT_EQ(shown_at(c.left + 640, c.top + 479), 0u) << "right border";
            EXPECT_EQ(shown_at(c.left, c.top + 480), 0u) << "bottom border";
        }
    }
}

TEST(Window, RefusesAScaleOutsideOneToEight) {
    // 9 is the first value above the range; the two extremes would overflow an int if the scale
    // were multiplied by the Screen's size before being checked.
    for (const int scale : {-2, 9, INT_MAX, INT_MIN}) {
        const OpenedScreen opened =
            open_screen_with_video_driver(640, 480, 32, "dummy", {.scale = scale});
        ASSERT_FALSE(opened) << scale;
        // The reason must quote the refused number, so that the user can tell which setting was
        // meant.
        EXPECT_NE(opened.failure().reason.find(std::to_string(scale)), std::string::npos)
            << opened.failure().reason;
    }
}

TEST(Window, RefusesAFrameRateOutsideItsRange) {
    for (const int frame_rate : {-1, highest_frame_rate + 1, INT_MAX, INT_MIN}) {
        const OpenedScreen opened =
            open_screen_with_video_driver(640, 480, 32, "dummy", {.frame_rate = frame_rate});
        ASSERT_FALSE(opened) << frame_rate;
        EXPECT_NE(opened.failure().reason.find(std::to_string(frame_rate)), std::string::npos)
            << opened.failure().reason;
    }
}

TEST(Window, OpensBlackAndShowsEveryMarkedRow) {
    std::unique_ptr<Screen> screen = open_test_window();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->width(), 640);
    ASSERT_EQ(screen->height(), 480);
    {
        // This access has to end before the wait below, which opens accesses of its own.
        ScreenAccess access(*screen);
        for (int row = 0; row < access.height(); ++row) {
            for (int column = 0; column < access.width(); ++column) {
                ASSERT_EQ(access.row(row)[column], 0u) << column << ", " << row;
            }
        }
    }
    EXPECT_TRUE(marks_cleared_soon(*screen));

    mark_a_row(*screen, 0, 0x00FF0000);
    // The last row, with its top byte set: the check at the end finds that byte unchanged.
    mark_a_row(*screen, 479, 0xFF123456);
    {
        // Marks rows 200 to 239 without drawing on them; a mark must be served whether or not the
        // pixels differ.
        ScreenAccess access(*screen);
        access.mark_rows(200, 40);
    }
    EXPECT_TRUE(marks_cleared_soon(*screen));
    ScreenAccess access(*screen);
    EXPECT_EQ(access.row(479)[639], 0xFF123456u) << "presenting leaves the pixels as drawn";
}

TEST(Window, CloseRequestsLeaveItPresenting) {
    std::unique_ptr<Screen> screen = open_test_window();
    ASSERT_NE(screen, nullptr);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1) << SDL_GetError();

    // The pass that shows the first row has handled both requests; the second row shows
    // that passes go on after them.
    mark_a_row(*screen, 10, 0x00FFFFFF);
    ASSERT_TRUE(marks_cleared_soon(*screen));
    mark_a_row(*screen, 11, 0x00FFFFFF);
    EXPECT_TRUE(marks_cleared_soon(*screen));
}

TEST(Window, KeysReadUpWhileTheWindowLacksFocus) {
    std::unique_ptr<Screen> screen = open_test_window();  // never has input focus
    ASSERT_NE(screen, nullptr);
    {
        // Puts every key down by hand, before the row is marked. Once that mark clears, a pass is
        // known to have run since the keys were set, and the keys must read as up.
        ScreenAccess access(*screen);
        for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
            access.set_key_down(scan_code, true);
        }
    }
    mark_a_row(*screen, 0, 0);
    ASSERT_TRUE(marks_cleared_soon(*screen));
    for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
        EXPECT_FALSE(key_down(*screen, scan_code)) << scan_code;
    }
}

TEST(Window, DrawingWhileThePresentationThreadRunsIsRaceFree) {
    std::unique_ptr<Screen> screen = open_test_window();
    ASSERT_NE(screen, nullptr);
    std::unique_ptr<Image> strip = image_create(64, 16, 0x00336699);
    ASSERT_NE(strip, nullptr);
    // Many calls between waits, so that the passes fall among them at every point.
    for (int call = 0; call < 3000; ++call) {
        // 3000 calls go over the 480 rows six and a quarter times.
        const int row = call % 480;
        // From call 255 on, the product reaches into the top byte, so these rows also carry values
        // there.
        mark_a_row(*screen, row, 0x00010203 * static_cast<Colour>(call));
        // x covers 0 to 639, so the strip, 64 pixels wide, crosses an edge of the Screen in some
        // of the calls.
        const auto x = static_cast<float>(call % 640);
        put_image(*screen, x, 100.0f, *strip, 0, 0, 63, 15, PutMode::copy);
        put_image(*screen, x, 120.0f, *strip, 0, 0, 2, 15, PutMode::blend, 75);
        set_pixel(*screen, x, 300.0f, 0x00FFFFFF);
        draw_line(*screen, x, 0.0f, x, 479.0f, 0x0000FF00);
        set_caption(call % 2 == 0 ? "Kurvolino" : "Kurvolino, again");
        // The result does not matter; the call is here to read the key state while the other
        // thread is running.
        static_cast<void>(key_down(*screen, 1));
        if (call % 100 == 0) {
            wait_retrace(*screen);
        }
    }
    EXPECT_TRUE(marks_cleared_soon(*screen));
}

TEST(Window, RefusesToOpenWhereNothingWouldShow) {
    const ScopedVariable no_x_display("DISPLAY", nullptr);
    const ScopedVariable no_wayland_display("WAYLAND_DISPLAY", nullptr);
    // Unset, SDL settles for a driver that shows nothing; named, such a driver is refused too.
    for (const char* video_driver : {static_cast<const char*>(nullptr), "offscreen", "dummy"}) {
        SCOPED_TRACE(video_driver != nullptr ? video_driver : "SDL_VIDEODRIVER unset");
        // Restored at the end of each round, so one driver's name does not carry over into the
        // next.
        const ScopedVariable driver_choice("SDL_VIDEODRIVER", video_driver);
        const OpenedScreen opened = open_screen(640, 480, 32);
        ASSERT_FALSE(opened);
        EXPECT_FALSE(opened.failure().reason.empty());
        if (video_driver != nullptr) {
            EXPECT_NE(opened.failure().reason.find(video_driver), std::string::npos)
                << opened.failure().reason;
        }
    }
}

TEST(Window, WaitRetraceSleepsARefreshPeriodWhereTheBlankCannotBeSeen) {
    std::unique_ptr<Screen> screen = open_test_window();  // its display has no refresh rate
    ASSERT_NE(screen, nullptr);
    const Clock::time_point start = Clock::now();
    for (int wait = 0; wait < 5; ++wait) {
        wait_retrace(*screen);
    }
    // Only a lower bound, 80 ms: a sleep may run over on a busy machine but does not end early.
    EXPECT_GE(Clock::now() - start, 5 * 16ms);
}

// At 20 frames a second, not the dummy display's 16 ms sleeps: frames 50 ms apart.
TEST(Window, WaitRetraceKeepsTheFrameRateAskedFor) {
    std::unique_ptr<Screen> screen = open_test_window({.frame_rate = 20});
    ASSERT_NE(screen, nullptr);
    // The first wait brings the test to the start of a frame, so the five that are timed cover
    // whole frames.
    wait_retrace(*screen);
    const Clock::time_point first_frame = Clock::now();
    for (int wait = 0; wait < 5; ++wait) {
        wait_retrace(*screen);
    }
    // The clock is read slightly after the first frame began, which can make the five frames look
    // shorter than 250 ms; the 1 ms allows for that.
    EXPECT_GE(Clock::now() - first_frame, 5 * 50ms - 1ms);
}

// A Screen left open as the program ends still has its window removed, before the exit
// handlers of what was started earlier (such as the libraries under it) run.
Screen* screen_left_open = nullptr;

// Runs as an exit handler. A presentation thread still at work would clear the mark within the 100
// ms, and the process then ends with 3. If the mark stays, the handler returns and the exit status
// remains 0. Exit handlers run in reverse order of registration, and this one is registered before
// the window is opened, so it runs after those registered later. It calls _Exit because calling
// exit again from a handler is undefined.
void expect_presentation_stopped() {
    mark_a_row(*screen_left_open, 0, 0);
    std::this_thread::sleep_for(100ms);
    if (!any_row_marked(*screen_left_open)) {
        std::_Exit(3);
    }
}

TEST(WindowDeathTest, ProgramEndsWithTheWindowClosedThoughTheScreenIsNot) {
    // In this style the child starts the test program afresh instead of going on from a fork,
    // which would be unreliable with other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(expect_presentation_stopped);
            OpenedScreen opened = open_screen_with_video_driver(640, 480, 32, "dummy");
            if (!opened) {
                // Skips the exit handlers, as the one registered above would use a Screen pointer
                // that is still null. The status 2 tells a failed open from a thread that went on
                // presenting, 3.
                std::_Exit(2);
            }
            screen_left_open = opened->release();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(KeyDown, IsFalseOutsideTheScanCodes) {
    std::unique_ptr<Screen> screen = open_headless_screen(640, 480);
    {
        ScreenAccess access(*screen);
        for (int scan_code = 0; scan_code < Screen::key_count; ++scan_code) {
            access.set_key_down(scan_code, true);
        }
    }
    // The first and last valid codes, and one between.
    for (int scan_code : {0, 1, 127}) {
        EXPECT_TRUE(key_down(*screen, scan_code)) << scan_code;
    }
    // 128 is the first code past the end. Cut down to a byte, 256 would become 0, a key that is
    // down, so it must be refused at full width.
    for (int scan_code : {-1, 128, 255, 256, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(key_down(*screen, scan_code)) << scan_code;
    }
}

// The largest whole scale up to the limit that fits, never below 1, centred: an area smaller
// than the Screen (a screen saver's preview) shows its middle.
TEST(ScreenPlacement, LargestWholeScaleUpToTheLimitCentred) {
    // For 1280 × 1024 both directions allow 2, leaving (1024 - 960) / 2 = 32 above. For 7680 ×
    // 4320 the height allows 9, and a limit of 8 leaves (7680 - 5120) / 2 = 1280 at the left. For
    // 620 × 470 no whole scale fits, so 1 is used and the offsets turn negative: (620 - 640) / 2 =
    // -10. A limit of 0 also gives 1.
    const struct {
        int area_width;
        int area_height;
        int largest_scale;
        ScreenPlacement expected;
    } cases[] = {
        {640, 480, unlimited_scale, {1, 0, 0}},
        {1024, 768, unlimited_scale, {1, 192, 144}},
        {1280, 1024, unlimited_scale, {2, 0, 32}},
        {1920, 1080, 1, {1, 640, 300}},
        {7680, 4320, unlimited_scale, {9, 960, 0}},
        {7680, 4320, 8, {8, 1280, 240}},
        {620, 470, unlimited_scale, {1, -10, -5}},
        {320, 240, 8, {1, -160, -120}},
        {1280, 960, 0, {1, 320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.area_width) + "x" + std::to_string(c.area_height) +
                     " up to " + std::to_string(c.largest_scale));
        const ScreenPlacement placement =
            place_screen(c.area_width, c.area_height, 640, 480, c.largest_scale);
        EXPECT_EQ(placement.scale, c.expected.scale);
        EXPECT_EQ(placement.left, c.expected.left);
        EXPECT_EQ(placement.top, c.expected.top);
    }
}

TEST(PresentTiming, RetraceSleepIsOneRefreshPeriodOr16Ms) {
    // Whole milliseconds, rounded down: 1000 / 85 = 11.8 gives 11. A rate of 0 or below is unknown
    // and gives 16.
    const struct {
        int refresh_rate_hz;
        int sleep_ms;
    } cases[] = {{0, 16}, {-1, 16}, {60, 16}, {75, 13}, {85, 11}, {144, 6}, {1000, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(retrace_sleep(c.refresh_rate_hz), std::chrono::milliseconds(c.sleep_ms))
            << c.refresh_rate_hz << " Hz";
    }
}

// The spacing of two presents as whole refresh periods, rounded: a late pass's present that
// missed a blank counts it.
TEST(PresentTiming, BlanksBetweenPresentsAreTheNearestWholeNumberOfPeriods) {
    // At 60 Hz a period is 16667 us: 24000 is 1.44 periods and counts as 1, 26000 is 1.56 and
    // counts as 2. The result is at least 1, even for 2000 us or an unknown rate.
    const struct {
        int refresh_rate_hz;
        int spacing_us;
        int blanks;
    } cases[] = {{60, 16667, 1}, {60, 15000, 1}, {60, 24000, 1},  {60, 26000, 2},
                 {60, 50100, 3}, {60, 2000, 1},  {144, 13889, 2}, {0, 50000, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(
            blanks_between_presents(c.refresh_rate_hz, std::chrono::microseconds(c.spacing_us)),
            c.blanks)
            << c.spacing_us << " us at " << c.refresh_rate_hz << " Hz";
    }
}

TEST(PresentTiming, PresentsARefreshPeriodApartAreTakenToWaitForTheBlank) {
    // Three presents in a row a period apart are needed, and one that comes too early undoes the
    // count. The pause is 0 once presents wait for the blank; otherwise it is half a period, at
    // most 10 ms: 8333 us at 60 Hz and 10000 us at 50 Hz.
    const struct {
        const char* what;
        int refresh_rate_hz;
        std::vector<int> spacings_us;
        bool waits_for_blank;
        int pause_us;
    } cases[] = {
        {"three paced presents", 60, {16667, 16667, 16667}, true, 0},
        {"two are not yet enough", 60, {16667, 16667}, false, 8333},
        {"an early return restarts the count", 60, {16667, 16667, 3000, 16667, 16667}, false, 8333},
        {"a present that returns at once ends it", 60, {16667, 16667, 16667, 1000}, false, 8333},
        {"a late pass proves nothing", 60, {16667, 16667, 16667, 50000}, true, 0},
        {"presents a pause apart", 60, {9000, 9000, 9000, 9000, 9000}, false, 8333},
        {"a fast display", 144, {6944, 6944, 6944}, true, 0},
        {"a slow display pauses the usual 10 ms", 50, {9000, 9000, 9000}, false, 10000},
        {"an unknown rate never", 0, {16667, 16667, 16667, 16667}, false, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new timing for each case, since record_present builds up its state from one spacing to
        // the next.
        PresentTiming timing{.refresh_rate_hz = c.refresh_rate_hz};
        for (int spacing_us : c.spacings_us) {
            record_present(timing, std::chrono::microseconds(spacing_us));
        }
        EXPECT_EQ(timing.presents_wait_for_blank, c.waits_for_blank);
        EXPECT_EQ(pause_after_pass(timing), std::chrono::microseconds(c.pause_us));
    }
}

// A screen saver ends at a move of the pointer beyond a nudge, in any direction.
TEST(PointerSlack, AMoveOfMoreThanFourPixelsInAnyDirectionIsReal) {
    // The results fit the straight-line distance: (-2, 3) is 3.6 pixels and no real move, though
    // its parts add up to 5, while (3, 3) is 4.2 and real, though neither part exceeds 4.
    const struct {
        int dx, dy;
        bool real;
    } cases[] = {
        {0, 0, false}, {4, 0, false}, {0, -4, false}, {2, 2, false}, {-2, 3, false},
        {5, 0, true},  {0, -5, true}, {3, 3, true},   {4, 4, true},  {-3, -4, true},
    };
    for (const auto& move : cases) {
        EXPECT_EQ(pointer_moved_beyond_slack(move.dx, move.dy), move.real)
            << move.dx << ", " << move.dy;
    }
}

// What a forked child of this test prints on standard error, read to the end (which waits for
// every process holding it), with how it ended.
struct ChildErrors {
    std::string text;
    // The raw status from waitpid, to be read with WIFEXITED, WIFSIGNALED and their companions.
    int status = 0;
};

// Forks, points the child's standard error at a pipe and runs the body there, while the parent
// collects what arrives.
template <typename Body>
ChildErrors errors_of_child(Body body) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_ends[1], STDERR_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        body();
        // Ends the child here, so that it neither returns into the test runner as a second copy of
        // it nor runs the exit handlers it inherited.
        std::_Exit(0);
    }
    ::close(pipe_ends[1]);
    ChildErrors errors;
    char bytes[256];
    ssize_t got = 0;
    // read returns 0 only when no process holds the write end, which is why the parent has closed
    // its own copy. Reading comes before waitpid, as a child that filled the pipe would otherwise
    // block while the parent waited for it.
    while ((got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0) {
        errors.text.append(bytes, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    ::waitpid(child, &errors.status, 0);
    return errors;
}

// The libraries' lines are dropped once the quiet part is over, but kept when the program ends
// inside it: a crash's report, or a line of the program's own before an exit.
TEST(QuietStderr, DropsTheLinesUnlessTheProgramEndsMeanwhile) {
    const ChildErrors finished = errors_of_child([] {
        {
            // The inner braces end the quiet part before "after" is printed, so that line must
            // come through alone.
            const QuietStderr quiet;
            std::fprintf(stderr, "a library's complaint\n");
        }
        std::fprintf(stderr, "after\n");
    });
    EXPECT_EQ(finished.text, "after\n");

    const ChildErrors crashed = errors_of_child([] {
        const QuietStderr quiet;
        std::fprintf(stderr, "a library's complaint\nthe crash's report\n");
        // abort does not unwind the stack, so the destructor of quiet never runs and the lines
        // must reach the pipe in another way.
        std::abort();
    });
    EXPECT_TRUE(WIFSIGNALED(crashed.status) && WTERMSIG(crashed.status) == SIGABRT);
    // The two lines are 22 and 19 characters long, 41 together; anything printed after them as the
    // process dies is ignored.
    EXPECT_EQ(crashed.text.substr(0, 41), "a library's complaint\nthe crash's report\n");

    const ChildErrors exited = errors_of_child([] {
        const QuietStderr quiet;
        std::fprintf(stderr, "the display is gone\n");
        std::fflush(stderr);
        // _Exit also skips destructors, but ends normally with a status, so this covers an end
        // without a signal.
        std::_Exit(1);
    });
    EXPECT_TRUE(WIFEXITED(exited.status) && WEXITSTATUS(exited.status) == 1);
    EXPECT_EQ(exited.text, "the display is gone\n");
}

}  // namespace
