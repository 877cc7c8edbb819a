// SPDX-License-Identifier: MIT
// A thread that writes one file's bytes piece by piece, in order, while the caller makes the
// next piece: a large file made from another (the report text from the data file) costs the
// caller no time in the kernel's copying.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PageBytes.h"
#include "platform/SafeFiles.h"

namespace morvanta {

/// Writes pieces to the end of `file` in the order handed over; at most `inHand` wait at a time.
/// The file stays the caller's: it is committed (or dropped) once finish() has returned.
class PieceWriter {
public:
    explicit PieceWriter(NewFile& file, std::size_t inHand = 3);
    /// Stops the thread: pieces still waiting are not written, a failure not yet thrown is dropped.
    ~PieceWriter();
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    /// Hands over the next piece; waits while the queue is full. Throws the first failure.
    void write(PageBytes piece);
    /// A piece already written, as it stands (its bytes to be written over), or an empty one.
    PageBytes spare();
    /// Waits until every piece is written; throws the first failure.
    void finish();

private:
    void work();

    NewFile& file_;
    std::size_t inHand_;
    std::mutex mutex_;
    std::condition_variable work_;  // a piece to write, or the end
    std::condition_variable room_;  // room in the queue, a failure, or every piece written
    std::deque<PageBytes> queue_;
    std::vector<PageBytes> spares_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace morvanta
