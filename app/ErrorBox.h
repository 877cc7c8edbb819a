// SPDX-License-Identifier: MIT
// The one error box: every failure a handler catches is shown here, once.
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

/// The error box of a failed action, the action named first: "Printing failed: ...".
void ShowErrorBox(QWidget* parent, const QString& action, const std::exception& error);

/// A notice, not a failure (nothing to edit, say): a box with the information icon.
void ShowNoticeBox(QWidget* parent, const QString& message);

/// Asks a question with Yes and No (No the default); true for Yes.
bool ConfirmBox(QWidget* parent, const QString& title, const QString& question);

/// Window tests route error boxes here instead of showing a modal box; an empty hook restores
/// the box. Notices come here too unless they have a hook of their own.
void SetErrorBoxHook(std::function<void(const QString&)> hook);
void SetNoticeBoxHook(std::function<void(const QString&)> hook);
/// Window tests answer the questions here: the question in, Yes or No out.
void SetConfirmHook(std::function<bool(const QString&)> hook);

}  // namespace morvanta
