// SPDX-License-Identifier: MIT
// PRINT, the output modes, the printer dialogs, current-view printing and the options dialog.
#include "app/MainForm.h"

namespace morvanta {

void TMainForm::PrintButtonClick() {}
void TMainForm::FontSelectClick() {}
void TMainForm::SpinFontDblClick() {}
void TMainForm::Quickie() {}
void TMainForm::OptionsMenuClick() {}
void TMainForm::RestoreOutputMode() {}

}  // namespace morvanta
