// SPDX-License-Identifier: MIT
// The "Options" dialog, created once at start-up and reused.
#pragma once

#include <QDialog>

namespace morvanta {

class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    explicit TOptionsForm(QWidget* parent = nullptr);
};

}  // namespace morvanta
