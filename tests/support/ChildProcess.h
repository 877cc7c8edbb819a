// SPDX-License-Identifier: MIT
// Runs a piece of a test in a forked process under real limits of the system: as an ordinary
// user (so file permissions hold even when the tests run as root) or with a file-size limit
// (so a write fails part-way).
#pragma once

#include <filesystem>
#include <functional>

namespace morvanta::test {

struct ChildLimits {
    /// Run as the unprivileged user "nobody" when the tests run as root; `chownTree` is handed
    /// to that user first so it can work there.
    bool unprivileged = false;
    std::filesystem::path chownTree;
    /// Largest file the child may write, in bytes; 0 for no limit.
    long fileSizeLimit = 0;
};

/// How the body ended in the child.
enum class ChildResult { Returned, ThrewIoError, ThrewOther, Crashed };

ChildResult RunInChild(const ChildLimits& limits, const std::function<void()>& body);

}  // namespace morvanta::test
