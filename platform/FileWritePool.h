// SPDX-License-Identifier: MIT
// A few threads that write new files for one operation: the operation hands over each file's
// name and bytes in turn and goes on, and waits at its end until every file is written.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/WorkQueue.h"

namespace morvanta {

/// Writes whole files as NewFile::Mode::Create makes them (whatever stands at the name goes
/// first), each with one write. A file fails as it would written in the caller's thread, and
/// the first failure is thrown by finish(); the files after it are not made.
class FileWritePool {
public:
    struct File {
        std::filesystem::path path;
        std::string bytes;
        std::filesystem::path copy;  ///< when not empty, a second file of the same bytes
    };

    /// `threads` workers (at least one); at most `pending` hand-overs wait at a time; every file
    /// is made with `permissions` (less the umask). Destroyed without finish(), the files still
    /// waiting are not made.
    FileWritePool(unsigned threads, std::size_t pending, unsigned permissions)
        : queue_(threads, pending), permissions_(permissions) {}

    /// Hands over files that one worker writes one after the other (the fewer hand-overs, the
    /// fewer threads woken); waits while the queue is full. Does nothing once a file failed.
    void write(std::vector<File> files);
    void write(std::filesystem::path path, std::string bytes) { write({File{std::move(path), std::move(bytes), {}}}); }
    /// Throws the first failure so far, if any, without waiting; once a file failed, every
    /// later call throws it again.
    void throwIfFailed() { queue_.throwIfFailed(); }
    /// Waits until every file handed over is written and closed; throws the first failure.
    void finish() { queue_.finish(); }

private:
    WorkQueue queue_;
    unsigned permissions_;
};

}  // namespace morvanta
