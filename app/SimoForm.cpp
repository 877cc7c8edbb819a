// SPDX-License-Identifier: MIT
#include "app/SimoForm.h"

namespace morvanta {

TSimoOpts::TSimoOpts(QWidget* parent) : QDialog(parent) { setWindowTitle(QStringLiteral("SimoOpts")); }

}  // namespace morvanta
