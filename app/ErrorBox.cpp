// SPDX-License-Identifier: MIT
#include "app/ErrorBox.h"

#include <QMessageBox>

namespace morvanta {
namespace {

// Routes each error message and yes-or-no question to a test hook if one is set, and to a modal
// QMessageBox if not. The exception overloads build their text and pass it to the plain-message
// overload, so one place decides between hook and box. Both hooks are function-local statics,
// created on first use and shared by all callers.
std::function<void(const QString&)>& hook() {
    static std::function<void(const QString&)> h;
    return h;
}

std::function<bool(const QString&)>& confirmHook() {
    static std::function<bool(const QString&)> h;
    return h;
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    if (hook()) {
        hook()(message);
        return;
    }
    QMessageBox::critical(parent, QStringLiteral("Morvanta"), message);
}

void ShowErrorBox(QWidget* parent, const std::exception& error) {
    ShowErrorBox(parent, QString::fromLocal8Bit(error.what()));
}

void ShowErrorBox(QWidget* parent, const QString& action, const std::exception& error) {
    ShowErrorBox(parent, action + QStringLiteral(" failed: ") + QString::fromLocal8Bit(error.what()));
}

// A hook receives the question alone, without the title. In the box, an answer other than Yes
// counts as no.
bool ConfirmBox(QWidget* parent, const QString& title, const QString& question) {
    if (confirmHook()) return confirmHook()(question);
    return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void SetErrorBoxHook(std::function<void(const QString&)> hook_) { hook() = std::move(hook_); }

void SetConfirmHook(std::function<bool(const QString&)> hook_) { confirmHook() = std::move(hook_); }

}  // namespace morvanta
