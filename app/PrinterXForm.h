// SPDX-License-Identifier: MIT
// The "PCL Printer Options" dialog, created once at start-up and reused.
#pragma once

#include <QDialog>

namespace morvanta {

class TPrinterXForm : public QDialog {
    Q_OBJECT

public:
    explicit TPrinterXForm(QWidget* parent = nullptr);
};

}  // namespace morvanta
