// SPDX-License-Identifier: MIT
// The work queue every thread of the program is fed from: tasks run in the order posted, the
// first failure stops the queue and is thrown, and a queue that goes drops what still waits
// but lets a running task end first.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/WorkQueue.h"

namespace morvanta {
namespace {

TEST(WorkQueue, OneThreadRunsTheTasksInTheOrderPosted) {
    std::vector<int> order;
    WorkQueue queue(1, 2);  // post() waits for room most of the time
    for (int i = 0; i < 500; ++i) queue.post([&order, i] { order.push_back(i); });
    queue.finish();
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(queue.busy());
}

TEST(WorkQueue, FinishWaitsForEveryTaskOfEveryThread) {
    std::atomic<int> sum{0};
    WorkQueue queue(3, 4);
    for (int i = 1; i <= 300; ++i)
        queue.post([&sum, i] {
            std::this_thread::yield();
            sum += i;
        });
    queue.finish();
    EXPECT_EQ(sum.load(), 300 * 301 / 2);
}

TEST(WorkQueue, TheFirstFailureStopsTheQueueAndIsThrown) {
    int ran = 0;
    WorkQueue queue(1, 100);
    for (int i = 0; i < 50; ++i)
        queue.post([&ran, i] {
            ++ran;
            if (i == 2) throw std::runtime_error("third task failed");
            if (i == 5) throw std::logic_error("never reached");
        });
    try {
        queue.finish();
        FAIL() << "finish() did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "third task failed");
    }
    EXPECT_EQ(ran, 3) << "a task after the failure ran";
    queue.post([&ran] { ++ran; });  // dropped
    EXPECT_THROW(queue.finish(), std::runtime_error);
    EXPECT_THROW(queue.throwIfFailed(), std::runtime_error);
    EXPECT_EQ(ran, 3);
}

// Destroyed while a task runs: the tasks that wait are dropped (what they hold goes at once) and
// the destructor returns only once the running task has ended.
TEST(WorkQueue, GoingAwayDropsWhatWaitsAndLetsTheRunningTaskEnd) {
    std::promise<void> started, release, dropped;
    std::atomic<bool> firstEnded{false};
    std::atomic<int> laterRan{0};
    auto queue = std::make_unique<WorkQueue>(1, 8);
    queue->post([&] {
        started.set_value();
        release.get_future().wait();
        firstEnded = true;
    });
    started.get_future().wait();
    struct Sentinel {
        explicit Sentinel(std::promise<void>& p) : gone(p) {}
        ~Sentinel() { gone.set_value(); }
        std::promise<void>& gone;
    };
    auto sentinel = std::make_shared<Sentinel>(dropped);
    queue->post([&laterRan, sentinel] { ++laterRan; });
    sentinel.reset();
    for (int i = 0; i < 3; ++i) queue->post([&laterRan] { ++laterRan; });

    std::thread goer([&queue] { queue.reset(); });
    // The first task still runs, so the waiting ones can only have gone by being dropped.
    dropped.get_future().wait();
    release.set_value();
    goer.join();
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(laterRan.load(), 0);
}

}  // namespace
}  // namespace morvanta
