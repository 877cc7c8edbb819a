// SPDX-License-Identifier: MIT
// The start-up splash window: client area 384 x 262, centred, captioned "    initializing...".
#include "app/Splash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace morvanta {

TSplash::TSplash(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("    initializing..."));
    setFixedSize(384, 262);
}

void TSplash::showNow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    repaint();
    // Let the window system map and draw the window before the long start-up begins.
    QCoreApplication::processEvents();
}

}  // namespace morvanta
