// SPDX-License-Identifier: MIT
#include "app/ArchivePicker.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace morvanta {

// Builds the controls and their links only. The title, the prompt and the entries come from
// pick(), which sets them anew each time, so one dialog can serve many calls.
TArchivePicker::TArchivePicker(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ArchivePicker"));
    setModal(true);
    prompt = new QLabel(this);
    prompt->setObjectName(QStringLiteral("ArchivePrompt"));
    prompt->setWordWrap(true);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("ArchiveName"));
    name->setAccessibleName(QStringLiteral("Archive name"));
    nameLabel->setBuddy(name);
    listLabel = new QLabel(this);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ArchiveList"));
    list->setAccessibleName(QStringLiteral("Archives in the Archive folder"));
    listLabel->setBuddy(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(nameRow);
    layout->addWidget(listLabel);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    resize(320, 360);
    setTabOrder(name, list);
    setTabOrder(list, buttons);

    // A pick fills the name; a name typed picks the first archive it begins, as far as it goes.
    connect(list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // setText() does not emit textEdited, so filling the name here does not start the search
        // below. An empty text means no row is current, and the name is then left alone.
        if (!text.isEmpty()) name->setText(text);
    });
    connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Without the blocker, moving the current row would fire currentTextChanged and replace
        // the half-typed name with the whole archive name.
        const QSignalBlocker blocker(list);
        int row = -1;
        // With ALPHA, BETA and BRAVO listed, "b" gives row 1 and "br" row 2. "x" or an empty field
        // leaves -1, which clears the current row.
        for (int i = 0; i < list->count() && !text.isEmpty() && row < 0; ++i)
            if (list->item(i)->text().startsWith(text, Qt::CaseInsensitive)) row = i;
        list->setCurrentRow(row);
    });
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The name is set again because the row may already be current: after "be" is typed, BETA
        // is current but the field still says "be", and activating it changes no row.
        name->setText(item->text());
        accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<QString> TArchivePicker::pick(const QString& title, const QString& promptText,
                                            const QStringList& archives, const QString& typed) {
    setWindowTitle(title);
    prompt->setText(promptText);
    {
        // Refilling the list must not send a row's text to the name field. With -1 set at the end,
        // no archive is picked until the user picks one.
        const QSignalBlocker blocker(list);
        list->clear();
        list->addItems(archives);
        list->setCurrentRow(-1);
    }
    listLabel->setText(archives.isEmpty() ? QStringLiteral("&Archives: the Archive folder holds none")
                                          : QStringLiteral("&Archives in the Archive folder:"));
    // The text offered is set by code, so it picks no row. It is selected whole, and the first key
    // typed replaces it.
    name->setText(typed);
    name->selectAll();
    name->setFocus(Qt::OtherFocusReason);
    if (exec() != QDialog::Accepted) return std::nullopt;
    // The name goes back as it stands in the field: it may be empty or match no archive, so the
    // caller has to check it.
    return name->text();
}

}  // namespace morvanta
