// SPDX-License-Identifier: MIT
#include "app/FindField.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

namespace morvanta {
namespace {

constexpr const char* kNoMatch = "noMatch";

}  // namespace

void MarkNoMatch(QLineEdit* field, bool noMatch) {
    if (MarkedNoMatch(field) == noMatch) return;
    field->setProperty(kNoMatch, noMatch);
    QPalette palette = QApplication::palette(field);
    if (noMatch) {
        // The usual background mixed with red, so a dark theme stays dark and the text readable.
        const QColor base = palette.color(QPalette::Base);
        const QColor red(220, 50, 47);
        palette.setColor(QPalette::Base,
                         QColor((base.red() * 3 + red.red() * 2) / 5, (base.green() * 3 + red.green() * 2) / 5,
                                (base.blue() * 3 + red.blue() * 2) / 5));
    }
    field->setPalette(palette);
    field->setAccessibleDescription(noMatch ? QStringLiteral("No match") : QString());
}

bool MarkedNoMatch(const QLineEdit* field) { return field->property(kNoMatch).toBool(); }

}  // namespace morvanta
