// SPDX-License-Identifier: MIT
#include "app/EditForm.h"

namespace morvanta {

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) { setWindowTitle(QStringLiteral("Edit")); }

}  // namespace morvanta
