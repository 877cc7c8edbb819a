// SPDX-License-Identifier: MIT
// A job's progress shared between the thread that runs it and the one that shows it: the last
// sheet reported and a stop request, each read and written at once.
#pragma once

#include <atomic>

#include "print/PrintProgress.h"

namespace morvanta {

class SharedProgress : public PrintProgress {
public:
    void sheet(int n, int total) override {
        total_.store(total, std::memory_order_relaxed);
        sheet_.store(n, std::memory_order_release);
    }
    bool cancelRequested() const override { return cancel_.load(std::memory_order_acquire); }

    /// Asks the job to stop before its next sheet.
    void requestCancel() noexcept { cancel_.store(true, std::memory_order_release); }
    /// The sheet being printed (0 before the first) and the job's sheets.
    int sheet() const noexcept { return sheet_.load(std::memory_order_acquire); }
    int total() const noexcept { return total_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> sheet_{0};
    std::atomic<int> total_{0};
    std::atomic<bool> cancel_{false};
};

}  // namespace morvanta
