// SPDX-License-Identifier: MIT
#include "app/ErrorBox.h"

#include <QMessageBox>

namespace morvanta {
namespace {

std::function<void(const QString&)>& hook() {
    static std::function<void(const QString&)> h;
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

void SetErrorBoxHook(std::function<void(const QString&)> hook_) { hook() = std::move(hook_); }

}  // namespace morvanta
