// SPDX-License-Identifier: MIT
#include "app/GoToRace.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvanta {

// Lets the user jump to a race by typing its number or picking its row. offer() copies the races
// and fills the list one row per race, so a row number is also an index into races_. Typing only
// moves the selection; OK and activating a row share one handler, which reads the current row and
// emits that race's header line.
TGoToRace::TGoToRace(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GoToRace"));
    setWindowTitle(QStringLiteral("Go to Race"));
    setModal(true);
    note = new QLabel(this);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("RaceList"));
    list->setAccessibleName(QStringLiteral("Races of the report"));
    note->setBuddy(list);
    number = new QLineEdit(this);
    number->setObjectName(QStringLiteral("RaceNumber"));
    number->setAccessibleName(QStringLiteral("Race number"));
    number->setValidator(new QIntValidator(0, 999, number));
    auto* numberRow = new QFormLayout;
    numberRow->addRow(QStringLiteral("Race &number:"), number);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(numberRow);
    layout->addWidget(note);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    resize(300, 360);
    // The field comes first, as it is drawn; Tab leads on to the list, then the buttons.
    setTabOrder(number, list);
    setTabOrder(list, buttons);

    auto choose = [this] {
        const int row = list->currentRow();
        // Row is -1 after a typed number that matched nothing, or with no races listed; the dialog
        // then stays open.
        if (row < 0 || row >= static_cast<int>(races_.size())) return;
        accept();
        emit raceChosen(races_[static_cast<std::size_t>(row)].line);
    };
    connect(list, &QListWidget::itemActivated, this, choose);
    // The typed number selects its race at once; Enter (the OK button) goes there.
    connect(number, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int race = text.toInt(&ok);
        // An emptied field doesn't parse, so the selection stays where it was.
        if (!ok) return;
        for (std::size_t i = 0; i < races_.size(); ++i)
            if (races_[i].race == race) {
                list->setCurrentRow(static_cast<int>(i));
                return;
            }
        list->setCurrentRow(-1);  // no such race: Enter goes nowhere
    });
    connect(buttons, &QDialogButtonBox::accepted, this, choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TGoToRace::offer(const QString& report, const std::vector<RaceHeader>& races, std::size_t shownLine) {
    races_ = races;
    list->clear();
    const QLocale locale(QLocale::English);
    int current = 0;
    for (std::size_t i = 0; i < races_.size(); ++i) {
        list->addItem(QStringLiteral("Race %1 \u2014 line %2")
                          .arg(races_[i].race)
                          .arg(locale.toString(static_cast<qulonglong>(races_[i].line + 1))));
        if (races_[i].line <= shownLine) current = static_cast<int>(i);
    }
    note->setText(QStringLiteral("&Races of %1:").arg(report));
    list->setCurrentRow(current);
    // clear() emits no textEdited, so the row just selected stays selected.
    number->clear();
    show();
    number->setFocus();
}

}  // namespace morvanta
