// SPDX-License-Identifier: MIT
// PRINT, the output modes, the printer dialogs, current-view printing and the options dialog.
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "platform/qt/CupsRawSpooler.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"

namespace morvanta {
namespace {

bool isChecked(const QListWidgetItem* item) { return item && item->checkState() == Qt::Checked; }

/// The program's printer and the raw spooler to its queue, for one job.
struct ProgramTarget {
    QtPrinterCanvas canvas{programPrinter()};
    CupsRawSpooler spooler;
    PrintTarget target{canvas, spooler, currentPrinterName()};
};

}  // namespace

void TMainForm::RestoreOutputMode() {
    const int mode = day_.output().mode;
    PrintButton->setEnabled(true);
    {
        const QSignalBlocker block(FontSelect);
        FontSelect->setValue(SpinnerPosition(mode));
    }
    SpinFont->setText(FromCp437(OutputModeNames[static_cast<std::size_t>(mode)]));
}

Paper TMainForm::ChosenPaper() const {
    return {printerXForm && printerXForm->LegalBox->isChecked(), printerXForm && printerXForm->DuplexBox->isChecked()};
}

void TMainForm::FontSelectClick() {
    day_.SelectOutputMode(7 - FontSelect->value(), ChosenPaper());
    SpinFont->setText(FromCp437(OutputModeNames[static_cast<std::size_t>(day_.output().mode)]));
    PrintButton->setEnabled(true);
}

void TMainForm::SpinFontDblClick() {
    if (!IsPclMode(day_.output().mode)) {
        QPrintDialog dialog(&programPrinter(), this);
        dialog.exec();
        return;
    }
    if (printerXForm) printerXForm->exec();
}

void TMainForm::PrintButtonClick() {
    if (!day_.AnyChecked()) {
        ShowOutcome(QStringLiteral("Nothing is checked: check the reports to print"));
        return;
    }
    PrintButton->setEnabled(false);
    try {
        const std::size_t reports = day_.CheckedFiles().size();
        ProgramTarget printer;
        day_.PrintChecked(printer.target, std::chrono::system_clock::now(), ChosenPaper(),
                          [this] { PrintCounter->setText(QStringLiteral("----")); });
        PrintCounter->setText(QStringLiteral("-OK-"));
        ShowOutcome(QStringLiteral("Printed %1 report%2 as job %3")
                        .arg(reports)
                        .arg(reports == 1 ? "" : "s")
                        .arg(QString::fromStdString(day_.jobCounter().text())));
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Printing failed"), e);
    }
    // Enabled after a failure too, so that the user can simply try again.
    PrintButton->setEnabled(true);
}

void TMainForm::Quickie() {
    PrintButton->setEnabled(false);
    try {
        ProgramTarget printer;
        day_.PrintCurrentView(printer.target);
        ShowOutcome(QStringLiteral("Printed the current view"));
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Printing the current view failed"), e);
    }
    PrintButton->setEnabled(true);
}

void TMainForm::OptionsMenuClick() {
    if (!optionsForm) return;
    TOptionsForm& dialog = *optionsForm;
    const OptionsChoice shown = day_.CurrentChoice();
    for (int i = 0; i < 4; ++i)
        dialog.ReportOptions->item(i)->setCheckState(shown.reportTypes[static_cast<std::size_t>(i)] ? Qt::Checked
                                                                                                    : Qt::Unchecked);
    dialog.TrackOptions->clear();
    const std::vector<std::string_view> rows = Day::TrackRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        auto* item = new QListWidgetItem(FromCp437(rows[row]), dialog.TrackOptions);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(shown.trackGroups[row] ? Qt::Checked : Qt::Unchecked);
    }
    dialog.setSpinnerPosition(shown.performanceLimit);
    const int oldLimit = dialog.emaxupdown->value();

    dialog.setLimitTarget([this](std::uint16_t limit) { day_.SetPerformanceLimit(limit); });
    const int result = dialog.exec();
    dialog.setLimitTarget({});
    if (result != QDialog::Accepted) return;
    StopSearches();  // the rebuild rewrites report files

    OptionsChoice choice;
    for (int i = 0; i < 4; ++i)
        choice.reportTypes[static_cast<std::size_t>(i)] = isChecked(dialog.ReportOptions->item(i));
    for (int i = 0; i < dialog.TrackOptions->count(); ++i)
        choice.trackGroups.push_back(isChecked(dialog.TrackOptions->item(i)));
    choice.performanceLimit = static_cast<std::uint16_t>(dialog.emaxupdown->value());
    choice.limitChanged = dialog.emaxupdown->value() != oldLimit;
    try {
        day_.ApplyOptions(choice, ReportListBox->currentRow());
        ShowList();
        if (day_.list().selected >= 0) ShowReportFile(day_.EntryFile(day_.list().selected));
        ReportListBox->setFocus();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Listing the reports with the new options failed"), e);
    }
}

}  // namespace morvanta
