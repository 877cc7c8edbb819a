// SPDX-License-Identifier: MIT
// Keeps a second copy of the program from running: a lock file named after "!Morvanta@@@" in
// the user's runtime folder, held until the process ends; the lock of a dead copy is taken over.
#pragma once

#include <memory>

class QLockFile;

namespace morvanta {

class InstanceGuard {
public:
    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    /// True when this process now holds the lock; false when another running copy keeps it for
    /// `waitMs` milliseconds. Needs a QCoreApplication.
    bool tryAcquire(int waitMs = 2000);

private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace morvanta
