// SPDX-License-Identifier: MIT
#include "platform/WorkQueue.h"

#include <utility>

namespace morvanta {

// Starts the threads, each looping in work() until the queue is stopped and empty. The queue, the
// running count, the stop flag and the first failure are shared under mutex_, which is released
// while a task runs. Workers sleep on wake_; post() and finish() sleep on room_. A failure stays
// in error_ for good, so the queue cannot be used again after one.
WorkQueue::WorkQueue(unsigned threads, std::size_t pending) : pending_(pending < 1 ? 1 : pending) {
    if (threads < 1) threads = 1;
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // No destructor runs when a constructor throws, and destroying a joinable std::thread ends
        // the program, so the threads already started are joined here.
        for (std::thread& t : threads_) t.join();
        throw;
    }
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void WorkQueue::post(Task task) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return error_ || stopping_ || queue_.size() < pending_; });
    if (error_ || stopping_) return;
    queue_.push_back(std::move(task));
    lock.unlock();
    wake_.notify_one();
}

void WorkQueue::throwIfFailed() {
    std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
}

void WorkQueue::finish() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: a task being run has already left it and shows only in
    // running_.
    room_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
    if (error_) std::rethrow_exception(error_);
}

bool WorkQueue::busy() {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || running_ > 0;
}

void WorkQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        Task task = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        task = nullptr;  // what it holds goes before the queue counts it done
        lock.lock();
        --running_;
        if (failure && !error_) error_ = failure;
        // After a failure nothing more runs: what waits is dropped.
        if (error_) queue_.clear();
        // All are woken because post() and finish() wait here for different conditions.
        room_.notify_all();
    }
}

}  // namespace morvanta
