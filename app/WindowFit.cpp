// SPDX-License-Identifier: MIT
#include "app/WindowFit.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace morvanta {

// Fits windows and dialogs to their screen's free area: the filter catches the Show event and
// calls FitToScreen, which settles the size first, because the position depends on it.
void FitToScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen) screen = window.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // The frame the window manager adds is known once the window was shown; before, none.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    QSize size = window.size().boundedTo(room.size() - frame).expandedTo(window.minimumSizeHint());
    size = size.expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    const QSize outer = size + frame;
    // The right edge counts as left plus width minus 1, hence the added 1. With free columns 0 to
    // 1919 and an outer width of 800, x is at most 1120. A window wider than the area gets the
    // left edge, and the inner max keeps the clamp's bounds in order.
    const int x =
        std::clamp(window.frameGeometry().x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y =
        std::clamp(window.frameGeometry().y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (x != window.frameGeometry().x() || y != window.frameGeometry().y()) window.move(x, y);
}

bool TScreenFitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) FitToScreen(*widget);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace morvanta
