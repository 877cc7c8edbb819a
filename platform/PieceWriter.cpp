// SPDX-License-Identifier: MIT
#include "platform/PieceWriter.h"

#include <utility>

namespace morvanta {

// Moves file writes off the caller's thread: write() queues a piece, work() puts it at the end of
// the file, and spare() hands the buffer back for reuse. One thread takes from the front of the
// queue, which keeps the bytes in order. The caller must call finish() before committing the file,
// since the destructor drops what still waits.
PieceWriter::PieceWriter(NewFile& file, std::size_t inHand)
    : file_(file), inHand_(inHand < 1 ? 1 : inHand), thread_([this] { work(); }) {}

PieceWriter::~PieceWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    thread_.join();
}

void PieceWriter::write(PageBytes piece) {
    std::unique_lock lock(mutex_);
    // The piece being written no longer counts: with a limit of 3, three can wait while a fourth
    // is written. A failure also ends the wait, so the caller is not left blocked.
    room_.wait(lock, [&] { return error_ || queue_.size() < inHand_; });
    if (error_) std::rethrow_exception(error_);
    queue_.push_back(std::move(piece));
    lock.unlock();
    work_.notify_one();
}

PageBytes PieceWriter::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    PageBytes piece = std::move(spares_.back());
    spares_.pop_back();
    return piece;
}

void PieceWriter::finish() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return error_ || (queue_.empty() && !busy_); });
    if (error_) std::rethrow_exception(error_);
}

void PieceWriter::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        PageBytes piece = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Released during the disk write, so the caller can queue or fetch pieces meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        try {
            file_.write(piece.data(), piece.size());
        } catch (...) {
            // Held until the mutex is locked again; an exception leaving the thread would end the
            // program.
            failure = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        spares_.push_back(std::move(piece));
        if (failure && !error_) error_ = failure;
        // After a failure nothing more is written: what waits is dropped.
        if (error_) queue_.clear();
        room_.notify_all();
    }
}

}  // namespace morvanta
