// SPDX-License-Identifier: MIT
// "Load File": the archives of the Archive folder in a list to pick from, and the name field
// the pick fills, where any other name can still be typed.
#pragma once

#include <optional>

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;

namespace morvanta {

class TArchivePicker : public QDialog {
    Q_OBJECT

public:
    explicit TArchivePicker(QWidget* parent = nullptr);

    /// Offers `archives` under `prompt`, with `typed` in the name field; the name picked or
    /// typed once OK or Enter is pressed, none when cancelled.
    std::optional<QString> pick(const QString& title, const QString& prompt, const QStringList& archives,
                                const QString& typed);

    QLabel* prompt = nullptr;
    QLineEdit* name = nullptr;
    QListWidget* list = nullptr;
    QLabel* listLabel = nullptr;
};

}  // namespace morvanta
