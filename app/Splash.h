// SPDX-License-Identifier: MIT
// The plain window shown while the program starts: no controls, only its caption.
#pragma once

#include <QWidget>

namespace morvanta {

class TSplash : public QWidget {
    Q_OBJECT

public:
    explicit TSplash(QWidget* parent = nullptr);

    /// Shows the window centred on the screen and paints it at once, before start-up runs.
    void showNow();
};

}  // namespace morvanta
