// SPDX-License-Identifier: MIT
// A desktop launcher for the program, as the installation leaves on the user's desktop.
#pragma once

#include <filesystem>
#include <string>

namespace morvanta {

/// Writes "<title>.desktop" on the user's desktop, starting `target` in its own folder and
/// showing the theme icon `icon` (none when empty). Any failure passes silently: the launcher
/// is a convenience.
void MakeDesktopShortcut(const std::filesystem::path& target, const std::string& title, const std::string& icon = {});

}  // namespace morvanta
