// SPDX-License-Identifier: MIT
// The text field of a find: tinted red while its text matches nothing, as editors mark it, and
// saying so to a screen reader.
#pragma once

class QLineEdit;

namespace morvanta {

/// Marks `field` as matching nothing, or back to its usual look.
void MarkNoMatch(QLineEdit* field, bool noMatch);
/// Whether `field` is marked so.
bool MarkedNoMatch(const QLineEdit* field);

}  // namespace morvanta
