// SPDX-License-Identifier: MIT
#include "tests/support/PrivateSession.h"

#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace morvanta::test {

// Builds a fresh folder tree and points this process's environment at it, so that later readers of
// those variables and children that inherit them work there. The destructor removes the tree but
// does not put the earlier values back.
PrivateSession::PrivateSession() {
    base_ = makeTempFolder("morvanta-session-");
    const std::filesystem::path home = base_ / "home";
    const std::filesystem::path runtime = base_ / "runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("USERPROFILE");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DESKTOP_DIR");
    ::setenv("CUPS_SERVER", (base_ / "no-print-server.sock").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

PrivateSession::~PrivateSession() {
    // The overload with an error code reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
}

}  // namespace morvanta::test
