// The pool that writes frames while the next ones are drawn: every frame once, a bounded
// number in flight in buffers it reuses, and a failure that stops the run and is the lowest
// frame's.

#include "programs/scrolldemo-frames/frame_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int threads = 4;
constexpr std::size_t most_in_flight = 6;

TEST(FrameWriters, WritesEveryFrameOnceWithAFewInFlight) {
    std::mutex mutex;
    std::multiset<std::int64_t> written;
    std::atomic<std::int64_t> handed{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> most_seen_in_flight{0};
    std::size_t fresh_buffers = 0;
    {
        FrameWriters writers(
            threads, most_in_flight, [&](std::int64_t frame, const std::vector<Colour>& pixels) {
                // Lags the pool's own count, so never above it.
                const std::int64_t in_flight = handed.load() - done.load();
                std::int64_t seen = most_seen_in_flight.load();
                while (in_flight > seen &&
                       !most_seen_in_flight.compare_exchange_weak(seen, in_flight)) {
                }
                EXPECT_EQ(pixels.front(), static_cast<Colour>(frame));
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                {
                    const std::lock_guard lock(mutex);
                    written.insert(frame);
                }
                ++done;
                return Result<>();
            });
        for (std::int64_t frame = 0; frame < 300; ++frame) {
            ASSERT_TRUE(writers.hand_over(frame, [&](std::vector<Colour>& pixels) {
                fresh_buffers += pixels.capacity() == 0 ? 1 : 0;
                pixels.assign(100, static_cast<Colour>(frame));
            }));
            ++handed;
        }
        EXPECT_TRUE(writers.finish());
        EXPECT_EQ(writers.written(), 300);
    }
    ASSERT_EQ(written.size(), 300u);
    EXPECT_EQ(*written.begin(), 0);
    EXPECT_EQ(*written.rbegin(), 299);
    EXPECT_EQ(std::set<std::int64_t>(written.begin(), written.end()).size(), 300u);
    EXPECT_LE(most_seen_in_flight.load(), static_cast<std::int64_t>(most_in_flight));
    // Every other frame is filled into the buffer of one already written.
    EXPECT_LE(fresh_buffers, most_in_flight);
}

TEST(FrameWriters, AFailureEndsTheRunWithTheLowestFailedFrame) {
    FrameWriters writers(
        threads, most_in_flight, [](std::int64_t frame, const std::vector<Colour>&) {
            if (frame >= 40) {
                return Result<>(Failure{"write", "frame " + std::to_string(frame), "test"});
            }
            return Result<>();
        });
    std::int64_t frame = 0;
    while (writers.hand_over(frame, [](std::vector<Colour>& pixels) { pixels.assign(10, 0); }) &&
           frame < 100000) {
        ++frame;
    }
    EXPECT_LT(frame, 100000) << "the failure did not end the run";
    const Result<> finished = writers.finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.failure().subject, "frame 40");
    EXPECT_EQ(writers.written(), 40);
}

}  // namespace
