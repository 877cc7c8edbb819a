// SPDX-License-Identifier: MIT
// Saving and loading archives, and the scratch editor.
#include "app/MainForm.h"

namespace morvanta {

void TMainForm::SaveButtonClick() {}
void TMainForm::LoadButtonClick() {}
void TMainForm::MenuEditClick() {}

}  // namespace morvanta
