// SPDX-License-Identifier: MIT
#include "app/OptionsForm.h"

namespace morvanta {

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) { setWindowTitle(QStringLiteral("Options")); }

}  // namespace morvanta
