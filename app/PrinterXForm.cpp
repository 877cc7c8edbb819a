// SPDX-License-Identifier: MIT
#include "app/PrinterXForm.h"

namespace morvanta {

TPrinterXForm::TPrinterXForm(QWidget* parent) : QDialog(parent) { setWindowTitle(QStringLiteral("PCL Printer Options")); }

}  // namespace morvanta
