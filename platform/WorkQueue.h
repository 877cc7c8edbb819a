// SPDX-License-Identifier: MIT
// The one way the program hands work to other threads: a few threads that take tasks from one
// queue in the order they were posted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace morvanta {

/// Runs the tasks posted to it on `threads` threads of its own, each task started in the order
/// posted (with one thread: run one after the other in that order). The first task that throws
/// stops the queue: what still waits and whatever is posted later is dropped, and finish()
/// throws that failure. A task that must go on after a failure catches it itself.
class WorkQueue {
public:
    using Task = std::function<void()>;

    /// At least one thread; at most `pending` tasks wait at a time (post() waits for room).
    explicit WorkQueue(unsigned threads = 1, std::size_t pending = 1);
    /// Drops the tasks that still wait and waits for those running.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    /// Queues `task`; waits while the queue is full. Drops it once a task failed.
    void post(Task task);
    /// Throws the first failure so far, without waiting.
    void throwIfFailed();
    /// Waits until every task posted has run (or was dropped); throws the first failure.
    void finish();
    /// Whether a task runs or waits.
    bool busy();

private:
    void work();

    std::size_t pending_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a task to run, or the end
    std::condition_variable room_;  // room in the queue, or every task done
    std::deque<Task> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;  // last: they start once everything above is made
};

}  // namespace morvanta
