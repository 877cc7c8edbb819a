// SPDX-License-Identifier: MIT
// Running the real program (or the window driver) as a child process for the crash and
// full-disk tests: in a user profile of the test's own, on Qt's offscreen platform, optionally
// with the file-operation shim preloaded, and closed by SIGTERM once it handles that signal.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

namespace morvanta::test {

/// How a child ended.
struct RunResult {
    int exitCode = -1;  ///< the exit status when it exited
    int signal = 0;     ///< the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string output;  ///< standard output and standard error together

    bool exited(int code) const { return signal == 0 && !timedOut && exitCode == code; }
    bool killed() const { return signal == 9; }
    std::string describe() const;
};

struct RunPlan {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  ///< added to (or replacing in) the test's own
    /// Sends SIGTERM as soon as the child handles it (the program's close request), once.
    bool terminateWhenReady = false;
    std::chrono::milliseconds timeout = std::chrono::seconds(120);
};

RunResult runProcess(const RunPlan& plan);

/// A user profile for the program: the working folder with its four subfolders, a home and a
/// runtime folder; the environment that makes the program and the driver use it.
class Profile {
public:
    explicit Profile(const std::filesystem::path& base);
    const std::filesystem::path& base() const { return base_; }
    std::filesystem::path folder() const { return base_ / "VelmoorData" / "Morvanta"; }
    std::vector<std::pair<std::string, std::string>> env() const;

private:
    std::filesystem::path base_;
};

/// Copies a working tree (files and folders) to `to`, which must not exist.
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

/// The bytes of a file, or nothing when it does not exist.
std::string fileBytes(const std::filesystem::path& path, bool* exists = nullptr);

}  // namespace morvanta::test
