// SPDX-License-Identifier: MIT
#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace morvanta {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) { setWordWrap(false); }

QSize TElidedLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("M\u2026")));
    return hint;
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // The tip tells the whole of a cut text.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip) setToolTip(tip);
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace morvanta
