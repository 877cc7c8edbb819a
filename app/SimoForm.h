// SPDX-License-Identifier: MIT
// The "SimoOpts" dialog, created once at start-up and reused.
#pragma once

#include <QDialog>

namespace morvanta {

class TSimoOpts : public QDialog {
    Q_OBJECT

public:
    explicit TSimoOpts(QWidget* parent = nullptr);
};

}  // namespace morvanta
