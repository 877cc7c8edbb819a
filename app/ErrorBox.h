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

/// Window tests route error boxes here instead of showing a modal box; an empty hook restores
/// the box.
void SetErrorBoxHook(std::function<void(const QString&)> hook);

}  // namespace morvanta
