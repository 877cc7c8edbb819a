// SPDX-License-Identifier: MIT
// A test program's own home and runtime folder, so that nothing of the machine's user is
// touched: the start-up writes a desktop launcher to the home, and the lock lives in the runtime.
#pragma once

#include <filesystem>

namespace morvanta::test {

/// Made before the application object exists: HOME and XDG_RUNTIME_DIR (mode 0700) point into a
/// fresh temporary folder, removed again at the end; USERPROFILE and the XDG folder settings are
/// cleared; CUPS_SERVER names a socket that does not exist unless the test starts a print server
/// of its own; Qt's offscreen platform is used unless the caller chose another.
class PrivateSession {
public:
    PrivateSession();
    ~PrivateSession();
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;

    std::filesystem::path home() const { return base_ / "home"; }

private:
    std::filesystem::path base_;
};

}  // namespace morvanta::test
