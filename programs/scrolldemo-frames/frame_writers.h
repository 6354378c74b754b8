#pragma once

// Frames are drawn one after another, but each is written on its own: a pool of threads
// encodes and writes them while the next frames are drawn, with only a few frames in flight,
// each in a buffer of the pool's that the next frame handed over reuses.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/result/result.h"

using WriteFrame = std::function<Result<>(std::int64_t frame, const std::vector<Colour>& pixels)>;
using FillFrame = std::function<void(std::vector<Colour>& pixels)>;

class FrameWriters {
public:
    // `threads` threads (1 or more) calling `write`, with at most `most_in_flight` frames
    // handed over and not yet written.
    FrameWriters(int threads, std::size_t most_in_flight, WriteFrame write);
    // Waits for the frames handed over.
    ~FrameWriters();
    FrameWriters(const FrameWriters&) = delete;
    FrameWriters& operator=(const FrameWriters&) = delete;

    // Hands the frame over, first waiting while most_in_flight are: `fill` puts its pixels into
    // a buffer a written frame left (or a new one). False, and nothing is filled, once a write
    // failed: the frames after it are not wanted.
    bool hand_over(std::int64_t frame, const FillFrame& fill);
    // Waits until every frame handed over is written; fails with the failure of the lowest frame
    // that failed, if any did.
    Result<> finish();
    // Frames written so far.
    std::int64_t written() const;

private:
    struct Job {
        std::int64_t frame;
        std::vector<Colour> pixels;
    };
    void work();

    WriteFrame write_;
    std::size_t most_in_flight_;
    mutable std::mutex mutex_;
    std::condition_variable job_waiting_;
    std::condition_variable job_done_;
    std::deque<Job> queued_;
    std::vector<std::vector<Colour>> spare_buffers_;
    std::size_t in_flight_ = 0;
    std::int64_t written_ = 0;
    bool closing_ = false;
    std::optional<std::int64_t> failed_frame_;
    Result<> status_;  // the failure of failed_frame_, once a frame failed
    std::vector<std::thread> threads_;
};
