// SPDX-License-Identifier: MIT
// Whether a file may hold code the program runs as its user: the program file itself, the print
// module beside it, and the program the desktop launcher starts. Code another user could have
// put there or can still change is never run.
#pragma once

#include <filesystem>
#include <string>

namespace morvanta {

/// The running program's file, every link on the way resolved (what /proc/self/exe names).
std::filesystem::path RunningProgramFile();

/// Why `file` may not hold code run as this user, or empty when it may: it must be a regular
/// file owned by the user or root that no one else can write, and a link at its name must be
/// the user's or root's as well.
std::string WhyNotOwnCode(const std::filesystem::path& file);

/// Why `folder` may not hold such code, or empty when it may: it must be the user's or root's,
/// and no one else may write in it (or they could put another file at a name in it).
std::string WhyNotOwnFolder(const std::filesystem::path& folder);

}  // namespace morvanta
