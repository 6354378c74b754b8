/*
 * Passes each drawn frame to a pool of threads that write it. hand_over fills a buffer and queues
 * it; work, on each pool thread, takes the oldest job, writes it and gives the buffer back. One
 * mutex guards the queue, the spare buffers, the counts and the failure, and is released while a
 * frame is drawn or written. finish lets the queue run empty and joins the threads, so a frame
 * handed over after it would find no thread.
 */
#include "programs/scrolldemo-frames/frame_writers.h"

#include <utility>

FrameWriters::FrameWriters(int threads, std::size_t most_in_flight, WriteFrame write)
    : write_(std::move(write)), most_in_flight_(most_in_flight) {
    for (int thread = 0; thread < threads; ++thread) {
        threads_.emplace_back([this] { work(); });
    }
}

FrameWriters::~FrameWriters() {
    static_cast<void>(finish());
}

bool FrameWriters::hand_over(std::int64_t frame, const FillFrame& fill) {
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [&] { return in_flight_ < most_in_flight_ || !status_; });
    if (!status_) {
        return false;
    }
    std::vector<Colour> pixels;
    if (!spare_buffers_.empty()) {
        pixels = std::move(spare_buffers_.back());
        spare_buffers_.pop_back();
    }
    // Counted before the lock is released, so a frame still being drawn already takes up one of
    // the most_in_flight_ places.
    ++in_flight_;
    lock.unlock();
    fill(pixels);
    lock.lock();
    queued_.push_back({frame, std::move(pixels)});
    job_waiting_.notify_one();
    return true;
}

Result<> FrameWriters::finish() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    job_waiting_.notify_all();
    for (std::thread& thread : threads_) {
        // The destructor calls finish again after an explicit call; threads already joined are
        // skipped.
        if (thread.joinable()) {
            thread.join();
        }
    }
    const std::lock_guard lock(mutex_);
    return status_;
}

std::int64_t FrameWriters::written() const {
    const std::lock_guard lock(mutex_);
    return written_;
}

void FrameWriters::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        job_waiting_.wait(lock, [&] { return !queued_.empty() || closing_; });
        if (queued_.empty()) {
            return;
        }
        Job job = std::move(queued_.front());
        queued_.pop_front();
        // Once a frame failed, the ones after it are dropped, not written.
        const bool wanted = !failed_frame_ || job.frame < *failed_frame_;
        lock.unlock();
        Result<> outcome = wanted ? write_(job.frame, job.pixels) : Result<>();
        lock.lock();
        spare_buffers_.push_back(std::move(job.pixels));
        --in_flight_;
        // Writes end in any order: if frame 7 fails and then frame 5, frame 5 replaces it.
        if (!outcome && (!failed_frame_ || job.frame < *failed_frame_)) {
            failed_frame_ = job.frame;
            status_ = std::move(outcome);
        } else if (outcome && wanted) {
            ++written_;
        }
        job_done_.notify_all();
    }
}
