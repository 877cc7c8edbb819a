// SPDX-License-Identifier: MIT
#include "app/FixedFont.h"

namespace morvanta {

// Builds the monospaced font; the hint and fixed pitch guide Qt's substitute when the named family
// is missing.
QFont FixedFont(int pointSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans Mono"), pointSize, bold ? QFont::Bold : QFont::Normal);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace morvanta
