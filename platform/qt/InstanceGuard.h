// SPDX-License-Identifier: MIT
// Keeps a second copy of the program off the working folder: a lock file inside the folder
// (Exec/.Morvanta.lock), held until the process ends, so any copy on the same folder is
// refused whatever its session, runtime folder or user; the lock of a dead copy is taken over.
#pragma once

#include <filesystem>
#include <memory>

class QLockFile;

namespace morvanta {

class InstanceGuard {
public:
    /// Guards the working folder `root`.
    explicit InstanceGuard(std::filesystem::path root);
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    /// True when this process now holds the lock; false when another running copy keeps it for
    /// `waitMs` milliseconds. Needs a QCoreApplication.
    bool tryAcquire(int waitMs = 2000);

    /// The lock file of the working folder `root`.
    static std::filesystem::path lockPath(const std::filesystem::path& root);

private:
    std::filesystem::path path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace morvanta
