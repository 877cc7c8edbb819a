// SPDX-License-Identifier: MIT
// The fixed-pitch font of the report text: the viewer, the list, the editor and the options rows
// line up only in it.
#pragma once

#include <QFont>

namespace morvanta {

/// The fixed-pitch screen font; a point size of -1 keeps the default size.
QFont FixedFont(int pointSize = -1, bool bold = false);

}  // namespace morvanta
