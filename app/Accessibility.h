// SPDX-License-Identifier: MIT
// What a screen reader needs beyond the controls' own names: only what is on show in the tree,
// the clear buttons of the find fields named, and labels that act when pressed offering a Press
// action.
#pragma once

#include <QLabel>

class QLineEdit;

namespace morvanta {

/// Shows a screen reader only what is on show: a closed window (the splash once the start is
/// over, a dialog closed again), a hidden control or a closed dock is left out of the tree rather
/// than listed as invisible. Called once, right after the application object is made.
void InstallShownOnlyAccessibility();

/// Turns on `edit`'s clear button and names it for a screen reader.
void EnableNamedClearButton(QLineEdit& edit);

/// A label that is pressed as a button is, by the mouse, Enter or Space, and by a screen
/// reader's Press action.
class TPressableLabel : public QLabel {
    Q_OBJECT

public:
    explicit TPressableLabel(QWidget* parent = nullptr);

signals:
    void pressed();
};

}  // namespace morvanta
