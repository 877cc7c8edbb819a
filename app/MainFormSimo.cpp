// SPDX-License-Identifier: MIT
// Printing the simulcast schedule of the checked tracks, and its options dialog.
#include "app/MainForm.h"

namespace morvanta {

void TMainForm::PrintSimoClick() {}
void TMainForm::optionsClick() {}

}  // namespace morvanta
