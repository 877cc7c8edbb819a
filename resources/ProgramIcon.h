// SPDX-License-Identifier: MIT
// The program's icon, the same one the menu entry and the desktop launcher name.
#pragma once

class QIcon;

namespace morvanta {

/// The name of the icon in the desktop's icon theme.
inline constexpr const char* kIconName = "morvanta";

/// The theme's icon of that name when it is installed, else the same images built into the
/// program (a run from a source checkout). Needs a QGuiApplication.
QIcon ProgramIcon();

}  // namespace morvanta
