// SPDX-License-Identifier: MIT
#include "platform/FileWritePool.h"

#include "platform/SafeFiles.h"

namespace morvanta {
namespace {

// Worker threads take batches of files from a bounded queue and write each file whole, then return
// the emptied buffers for spare() to hand out again. One mutex guards the queue, the spares, the
// busy count and the first error, and is released while files are written. Call finish() before
// destruction, or batches still queued are discarded.
void writeFile(const std::filesystem::path& path, const PageBytes& bytes) {
    NewFile file(path, NewFile::Mode::Create);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace

FileWritePool::FileWritePool(unsigned threads, std::size_t pending) : pending_(pending < 1 ? 1 : pending) {
    if (threads < 1) threads = 1;
    try {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {
        {
            // The destructor does not run when a constructor throws, so the threads already
            // started are stopped and joined here; destroying a joinable std::thread ends the
            // program.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
        throw;
    }
}

FileWritePool::~FileWritePool() {
    {
        // Without finish() the operation failed: what still waits is not made at all.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void FileWritePool::write(std::vector<File> files) {
    std::unique_lock lock(mutex_);
    // With `pending` 2 and two batches queued, the caller sleeps until a worker has finished a
    // batch and signals.
    room_.wait(lock, [&] { return error_ || queue_.size() < pending_; });
    if (error_) return;
    queue_.push_back(std::move(files));
    lock.unlock();
    work_.notify_one();
}

PageBytes FileWritePool::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    PageBytes bytes = std::move(spares_.back());
    spares_.pop_back();
    return bytes;
}

void FileWritePool::throwIfFailed() {
    std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
}

void FileWritePool::finish() {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: a batch being written has already left it and is counted only
    // in busy_.
    room_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
    if (error_) std::rethrow_exception(error_);
}

void FileWritePool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        std::vector<File> job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        const bool skip = error_ != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!skip) {
            try {
                for (const File& file : job) {
                    writeFile(file.path, file.bytes);
                    if (!file.copy.empty()) writeFile(file.copy, file.bytes);
                }
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Done before the lock is retaken; the buffers go back even when the batch failed.
        for (File& file : job) file.bytes.clear();
        lock.lock();
        for (File& file : job) spares_.push_back(std::move(file.bytes));
        --busy_;
        // Several workers can fail at about the same time; the first to get the lock sets the
        // error that is reported.
        if (failure && !error_) error_ = failure;
        // After a failure nothing more is made: what waits is dropped.
        if (error_) queue_.clear();
        // Wakes all, because write() and finish() wait here for different conditions and a single
        // wake-up could reach the wrong one.
        room_.notify_all();
    }
}

}  // namespace morvanta
