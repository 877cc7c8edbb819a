// SPDX-License-Identifier: MIT
// Keeps a second copy of the program off the working folder: a lock held with flock() on a file
// of the user's own inside the folder (Exec/.Morvanta.lock), until the process ends, so any copy
// on the same folder is refused whatever its session or runtime folder. The system lets the
// lock go with the process, so a copy that died blocks nobody, and whatever someone else puts at
// the lock's name is set aside rather than obeyed.
#pragma once

#include <filesystem>

namespace morvanta {

class WorkingFolder;

class InstanceGuard {
public:
    /// Guards the working folder `folder`.
    explicit InstanceGuard(const WorkingFolder& folder);
    /// Releases the lock and removes its file.
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    /// True when this process now holds the lock; false when another running copy keeps it for
    /// `waitMs` milliseconds.
    bool tryAcquire(int waitMs = 2000);

    /// The lock file of the working folder `folder`.
    static std::filesystem::path lockPath(const WorkingFolder& folder);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace morvanta
