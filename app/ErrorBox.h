// SPDX-License-Identifier: MIT
// The one error box: every failure a handler catches is shown here, once; and the one way a
// handler asks a yes-or-no question. Every other outcome goes to the status bar.
#pragma once

#include <exception>
#include <functional>

#include <QString>

class QWidget;

namespace morvanta {

/// Shows a modal error box with the message.
void ShowErrorBox(QWidget* parent, const QString& message);

/// Shows the error box for a caught failure (IoError, PrinterError, OddsError or other).
void ShowErrorBox(QWidget* parent, const std::exception& error);

/// The error box of a failed action, named once and first: "Printing" gives "Printing failed: ...".
void ShowErrorBox(QWidget* parent, const QString& action, const std::exception& error);

/// Asks a question with Yes and No (No the default); true for Yes.
bool ConfirmBox(QWidget* parent, const QString& title, const QString& question);

/// Window tests route error boxes here instead of showing a modal box; an empty hook restores
/// the box.
void SetErrorBoxHook(std::function<void(const QString&)> hook);
/// Window tests answer the questions here: the question in, Yes or No out.
void SetConfirmHook(std::function<bool(const QString&)> hook);

}  // namespace morvanta
