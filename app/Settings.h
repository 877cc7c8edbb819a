// SPDX-License-Identifier: MIT
// Preferences beyond the options file, kept in the user's configuration folder (organisation
// "Velmoor", application "Morvanta"); Exec/Morvanta.OPT keeps its four lines as they are.
#pragma once

namespace morvanta {

/// "Print the reports' own characters": the system printer draws box drawing, fractions and
/// accented letters as the viewer shows them instead of ASCII look-alikes. Off by default.
bool PrintOwnCharacters();
void SetPrintOwnCharacters(bool on);

}  // namespace morvanta
