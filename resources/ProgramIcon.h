// SPDX-License-Identifier: MIT
// The program's icon, the same one the menu entry and the desktop launcher name.
#pragma once

class QIcon;

namespace morvanta {

/// The name of the icon in the desktop's icon theme.
inline constexpr const char* kIconName = "morvanta";

/// The icon's renderings built into the program, for the windows. Needs a QGuiApplication.
QIcon ProgramIcon();

}  // namespace morvanta
