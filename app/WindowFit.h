// SPDX-License-Identifier: MIT
// Windows fit the screen they open on: a remembered or first size larger than the screen's free
// area is cut to it, and a window partly off the screen is moved back onto it.
#pragma once

#include <QObject>

class QWidget;

namespace morvanta {

/// Cuts `window`'s size to the free area of the screen it is on (never below its minimum
/// size) and moves it wholly onto that area.
void FitToScreen(QWidget& window);

/// Fits every window and dialog of the program to its screen as it is shown (menus, tips and
/// other pop-ups are left to Qt). Installed once on the application by the main window.
class TScreenFitter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace morvanta
