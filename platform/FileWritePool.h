// SPDX-License-Identifier: MIT
// A few threads that write new files for one operation: the operation hands over each file's
// name and bytes in turn and goes on, and waits at its end until every file is written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PageBytes.h"

namespace morvanta {

/// Writes whole files as NewFile::Mode::Create makes them (whatever stands at the name goes
/// first), each with one write. A file fails as it would written in the caller's thread, and
/// the first failure is thrown by finish(); the files after it are not made.
class FileWritePool {
public:
    struct File {
        std::filesystem::path path;
        PageBytes bytes;
        std::filesystem::path copy;  ///< when not empty, a second file of the same bytes
    };

    /// `threads` workers (at least one); at most `pending` hand-overs wait at a time.
    FileWritePool(unsigned threads, std::size_t pending);
    /// Waits for the files being written; those still waiting are not made, and a failure not
    /// yet thrown is dropped.
    ~FileWritePool();
    FileWritePool(const FileWritePool&) = delete;
    FileWritePool& operator=(const FileWritePool&) = delete;

    /// Hands over files that one worker writes one after the other (the fewer hand-overs, the
    /// fewer threads woken); waits while the queue is full. Does nothing once a file failed.
    void write(std::vector<File> files);
    void write(std::filesystem::path path, PageBytes bytes) { write({File{std::move(path), std::move(bytes), {}}}); }
    /// A buffer whose file was written, emptied with its room kept, or a new empty one: the
    /// buffers of an operation go round rather than being made anew for every file.
    PageBytes spare();
    /// Throws the first failure so far, if any, without waiting; once a file failed, every
    /// later call throws it again.
    void throwIfFailed();
    /// Waits until every file handed over is written and closed; throws the first failure.
    void finish();

private:
    void work();

    std::size_t pending_;
    std::mutex mutex_;
    std::condition_variable work_;  // a file to write, or the end
    std::condition_variable room_;  // room in the queue, a failure, or every file written
    std::deque<std::vector<File>> queue_;
    std::vector<PageBytes> spares_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

}  // namespace morvanta
