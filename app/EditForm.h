// SPDX-License-Identifier: MIT
// The "Edit" dialog, created once at start-up and reused.
#pragma once

#include <QDialog>

namespace morvanta {

class TEditForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditForm(QWidget* parent = nullptr);
};

}  // namespace morvanta
