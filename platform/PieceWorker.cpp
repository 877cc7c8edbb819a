// SPDX-License-Identifier: MIT
#include "platform/PieceWorker.h"

#include <utility>

namespace morvanta {

// Passes pieces from the caller's thread to one worker thread through a bounded queue, all shared
// state guarded by one mutex. give() queues a piece, run() takes it out and works on it with the
// mutex released, and spare() returns its buffer for refilling. The first exception is stored and
// rethrown by give() or finish(). A limit of 0 becomes 1, since otherwise give() would wait
// forever.
PieceWorker::PieceWorker(Work work, std::size_t inHand)
    : work_(std::move(work)), inHand_(inHand < 1 ? 1 : inHand), thread_([this] { run(); }) {}

PieceWorker::~PieceWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void PieceWorker::give(PageBytes piece) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return error_ || queue_.size() < inHand_; });
    if (error_) std::rethrow_exception(error_);
    queue_.push_back(std::move(piece));
    lock.unlock();
    wake_.notify_one();
}

PageBytes PieceWorker::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    PageBytes piece = std::move(spares_.back());
    spares_.pop_back();
    return piece;
}

void PieceWorker::finish() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: the last piece has left it while the work still runs, which
    // busy_ shows.
    room_.wait(lock, [&] { return error_ || (queue_.empty() && !busy_); });
    if (error_) std::rethrow_exception(error_);
}

void PieceWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        PageBytes piece = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        const bool skip = error_ != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                work_(piece);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        busy_ = false;
        // A piece the work moved on is left empty and has no buffer worth keeping.
        if (!piece.empty()) spares_.push_back(std::move(piece));
        if (failure && !error_) error_ = failure;
        // After a failure nothing more is done: what waits is dropped.
        if (error_) queue_.clear();
        // give() and finish() wait here on different conditions, so both must wake to check their
        // own.
        room_.notify_all();
    }
}

}  // namespace morvanta
