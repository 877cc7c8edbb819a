// SPDX-License-Identifier: MIT
// PRINT, the output modes, the printer dialogs, current-view printing and the options dialog.
#include <algorithm>
#include <ctime>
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

#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "catalogue/TrackGroups.h"
#include "platform/Cp437.h"
#include "platform/TextLines.h"
#include "platform/qt/CupsRawSpooler.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"
#include "print/Backends.h"

namespace morvanta {
namespace {

constexpr std::size_t kOptionsLineCapacity = 31;
constexpr int kTrackRowsScanned = 26;

QString fromCp437(std::string_view bytes) {
    const std::u16string text = cp437ToUtf16(bytes);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool isChecked(const QListWidgetItem* item) { return item && item->checkState() == Qt::Checked; }

/// A failed job leaves no print file behind; a failure to delete one is not worth a second box.
void removePrintFiles(const WorkingFolder& folder) {
    for (const char* name : {"Morvanta.PRN", "Morvanta.PCL"}) {
        try {
            removeFileIfExists(folder.path(name));
        } catch (const std::exception&) {
        }
    }
}

/// The report types in the order A, X, E, B of the dialog's four entries.
constexpr char kReportTypeLetters[] = {'A', 'X', 'E', 'B'};

}  // namespace

void TMainForm::RestoreOutputMode() {
    output = OutputStateFromFlags(optionsRecord.flags);
    PrintButton->setEnabled(true);
    {
        const QSignalBlocker block(FontSelect);
        FontSelect->setValue(SpinnerPosition(output.mode));
    }
    SpinFont->setText(fromCp437(OutputModeNames[static_cast<std::size_t>(output.mode)]));
}

void TMainForm::FontSelectClick() {
    output.mode = 7 - FontSelect->value();
    SpinFont->setText(fromCp437(OutputModeNames[static_cast<std::size_t>(output.mode)]));
    PrintButton->setEnabled(true);
    output.legal = printerXForm && printerXForm->LegalBox->isChecked();
    output.duplex = printerXForm && printerXForm->DuplexBox->isChecked();
    optionsRecord.flags = FlagsWord(output.mode, output.legal, output.duplex);
}

void TMainForm::SpinFontDblClick() {
    if (!IsPclMode(output.mode)) {
        QPrintDialog dialog(&programPrinter(), this);
        dialog.exec();
        return;
    }
    if (printerXForm) printerXForm->exec();
}

void TMainForm::PrintButtonClick() {
    PrintButton->setEnabled(false);
    const bool anyChecked =
        std::any_of(list.entries.begin(), list.entries.end(), [](const ListEntry& entry) { return entry.checked; });
    if (!anyChecked) {
        PrintButton->setEnabled(true);
        return;
    }
    try {
        // One reading of the clock for both, so that a job at midnight gets a matching pair.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char clock[16];
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        const char weekday = WeekdayDigit(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        const std::string time = StampTime(clock);

        // The number is used up even when the job fails later.
        jobCounter.advance();
        WritePrintFile(folder, CheckedFiles(), JobStamp(weekday, time, jobCounter.value()));
        PrintCounter->setText(QStringLiteral("----"));

        output.legal = printerXForm && printerXForm->LegalBox->isChecked();
        output.duplex = printerXForm && printerXForm->DuplexBox->isChecked();
        QtPrinterCanvas canvas(programPrinter());
        CupsRawSpooler spooler;
        PrintTarget target{canvas, spooler, currentPrinterName()};
        RunBackEnd(folder, output.mode, output.legal, output.duplex, target);
        PrintCounter->setText(QStringLiteral("-OK-"));
    } catch (const std::exception& e) {
        removePrintFiles(folder);
        ShowErrorBox(this, e);
    }
    // Enabled after a failure too, so that the user can simply try again.
    PrintButton->setEnabled(true);
}

void TMainForm::Quickie() {
    PrintButton->setEnabled(false);
    try {
        // The file on show, unstamped; with none (or one gone meanwhile) the print file is empty.
        std::vector<std::string> files;
        if (!currentReportPath.empty()) {
            const std::filesystem::path relative = currentReportPath.lexically_relative(folder.root());
            if (!relative.empty() && *relative.begin() != "..") files.push_back(relative.generic_string());
        }
        WritePrintFile(folder, files, {});

        QtPrinterCanvas canvas(programPrinter());
        CupsRawSpooler spooler;
        PrintTarget target{canvas, spooler, currentPrinterName()};
        RunBackEnd(folder, output.mode, output.legal, output.duplex, target);
    } catch (const std::exception& e) {
        removePrintFiles(folder);
        ShowErrorBox(this, e);
    }
    PrintButton->setEnabled(true);
}

void TMainForm::OptionsMenuClick() {
    if (!optionsForm) return;
    TOptionsForm& dialog = *optionsForm;

    for (int i = 0; i < 4; ++i) {
        const bool followed = optionsRecord.reportTypes.find(kReportTypeLetters[i]) != std::string::npos;
        dialog.ReportOptions->item(i)->setCheckState(followed ? Qt::Checked : Qt::Unchecked);
    }

    dialog.TrackOptions->clear();
    for (int row = 0; row < kTrackRowsScanned && row < static_cast<int>(TrackGroupTable.size()); ++row) {
        const std::string_view text = TrackGroupTable[static_cast<std::size_t>(row)];
        if (text.empty()) break;
        bool followed = false;
        for (char c : optionsRecord.trackGroups)
            followed = followed || (text.size() >= 3 && text[0] == '(' && text[1] == c && text[2] == ')');
        auto* item = new QListWidgetItem(fromCp437(text), dialog.TrackOptions);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(followed ? Qt::Checked : Qt::Unchecked);
    }

    dialog.setSpinnerPosition(optionsRecord.performanceLimit);
    const int oldLimit = dialog.emaxupdown->value();

    dialog.setLimitTarget(&optionsRecord.performanceLimit);
    const int result = dialog.exec();
    dialog.setLimitTarget(nullptr);
    if (result != QDialog::Accepted) return;

    try {
        const int selectedRow = ReportListBox->currentRow();
        std::string oldSelected;
        if (selectedRow >= 0 && selectedRow < static_cast<int>(list.entries.size()))
            oldSelected = ListText(reports, list.entries[static_cast<std::size_t>(selectedRow)]);

        std::string types;
        for (int i = 0; i < 4; ++i)
            if (isChecked(dialog.ReportOptions->item(i))) types += kReportTypeLetters[i];
        std::string groups;
        for (int i = 0; i < dialog.TrackOptions->count(); ++i) {
            const std::string_view row = TrackGroupTable[static_cast<std::size_t>(i)];
            if (isChecked(dialog.TrackOptions->item(i)) && row.size() >= 2) groups += row[1];
        }
        optionsRecord.reportTypes = types.substr(0, kOptionsLineCapacity);
        optionsRecord.trackGroups = groups.substr(0, kOptionsLineCapacity);

        optionsRecord.performanceLimit = static_cast<std::uint16_t>(dialog.emaxupdown->value());
        limitPending = dialog.emaxupdown->value() != oldLimit;

        // The marks as the user left them in the list, however long it is.
        const std::vector<ListEntry> old = list.entries;

        ReportListModel rebuilt = BuildReportList(folder, reports, optionsRecord, limitPending);
        SetInitialChecks(rebuilt);
        RestoreMarksByName(rebuilt, reports, old, oldSelected);
        list = std::move(rebuilt);
        ShowList();
        if (list.selected >= 0) ShowReportFile(EntryFile(list.selected));
        ReportListBox->setFocus();
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
    }
}

}  // namespace morvanta
