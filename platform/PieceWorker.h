// SPDX-License-Identifier: MIT
// A thread that does one thing with each piece of a stream of bytes, in order, while the caller
// makes the next piece: the report text written out, or cut into reports, as the data file is
// decoded, each step on a core of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PageBytes.h"

namespace morvanta {

/// Runs `work` on each piece handed over, in that order, on a thread of its own; at most
/// `inHand` pieces wait at a time. The work may move the piece on (to another worker); a piece
/// it leaves as it was goes back through spare().
class PieceWorker {
public:
    using Work = std::function<void(PageBytes& piece)>;

    explicit PieceWorker(Work work, std::size_t inHand = 3);
    /// Stops the thread: pieces still waiting are dropped, a failure not yet thrown too.
    ~PieceWorker();
    PieceWorker(const PieceWorker&) = delete;
    PieceWorker& operator=(const PieceWorker&) = delete;

    /// Hands over the next piece; waits while the queue is full. Throws the first failure.
    void give(PageBytes piece);
    /// A piece the work is done with, as it stands (its bytes to be written over), or an empty one.
    PageBytes spare();
    /// Waits until the work is done with every piece; throws the first failure.
    void finish();

private:
    void run();

    Work work_;
    std::size_t inHand_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a piece, or the end
    std::condition_variable room_;  // room in the queue, a failure, or every piece done
    std::deque<PageBytes> queue_;
    std::vector<PageBytes> spares_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace morvanta
