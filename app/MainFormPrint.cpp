// SPDX-License-Identifier: MIT
// PRINT, the output modes, the printer dialogs, current-view printing and the options dialog.
#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include "app/Accessibility.h"
#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/JobNames.h"
#include "app/Settings.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/PrintStackLoader.h"

namespace morvanta {
// Ties the mode spinner, PRINT, current-view printing and the options dialog to the data in day_.
// Both print methods refuse while a job runs, load the print stack, take a plan from day_ and give
// the stack's work with a JobReport to StartJob, so the outcome is shown later. The mode in
// day_.output() is shared: the spinner changes it, and the printer choice reads it to pick the
// stack's dialog or printerXForm. RestoreOutputMode copies it back to the spinner with signals
// blocked, so that showing a mode does not select one again.
void TMainForm::RestoreOutputMode() {
    const int mode = day_.output().mode;
    PrintButton->setEnabled(true);
    {
        const QSignalBlocker block(FontSelect);
        FontSelect->setValue(SpinnerPosition(mode));
    }
    SpinFont->setText(FromCp437(OutputModeNames[static_cast<std::size_t>(mode)]));
}

// Legal comes first and duplex second. Without a printerXForm both are false, as && stops before
// the pointer is used.
Paper TMainForm::ChosenPaper() const {
    return {printerXForm && printerXForm->LegalBox->isChecked(), printerXForm && printerXForm->DuplexBox->isChecked()};
}

void TMainForm::FontSelectClick() {
    // The spinner counts against the modes: position 7 passes 0 and position 2 passes 5. The label
    // is then read from day_ and not from the spinner, so it names the mode that day_ holds
    // afterwards.
    day_.SelectOutputMode(7 - FontSelect->value(), ChosenPaper());
    SpinFont->setText(FromCp437(OutputModeNames[static_cast<std::size_t>(day_.output().mode)]));
    PrintButton->setEnabled(true);
}

void TMainForm::SpinFontDblClick() {
    // The printer a job draws on is not changed under it.
    if (JobRunning()) return;
    if (!IsPclMode(day_.output().mode)) {
        try {
            printStack().choosePrinter(this);
        } catch (const std::exception& e) {
            ShowErrorBox(this, QStringLiteral("Opening the printer dialog"), e);
        }
        return;
    }
    if (printerXForm) printerXForm->exec();
}

void TMainForm::PrintButtonClick() {
    if (JobRunning()) return;
    if (!day_.AnyChecked()) {
        ShowOutcome(QStringLiteral("Nothing is checked: check the reports to print"));
        return;
    }
    // Off before the planning, so a second click cannot get in. JobEnded turns it on again after a
    // job, and the catch block does so when none starts.
    PrintButton->setEnabled(false);
    std::optional<PrintJobPlan> planned;
    PrintStack* stack = nullptr;
    try {
        // Loaded before the job takes its number: a program that cannot print uses none.
        stack = &printStack();
        planned = day_.PlanPrintChecked(std::chrono::system_clock::now(), ChosenPaper());
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Printing"), e);
        PrintButton->setEnabled(true);
        return;
    }
    const PrintJobPlan plan = std::move(*planned);
    // At once, before the job's first byte: the window shows that PRINT was taken.
    PrintCounter->setText(QStringLiteral("----"));
    // setText alone would be drawn at the next turn of the event loop, which this method has not
    // returned to yet.
    PrintCounter->repaint();
    PrintStack::Work work = stack->printJob(plan, PrintOwnCharacters());
    const QString label = JobName(plan.number);
    // Counted now and captured by value, because the text is made when the job ends and this plan
    // is gone by then.
    const std::size_t reports = plan.files.size();
    JobReport report;
    report.counter = true;
    report.done = [reports, number = plan.number] {
        return QStringLiteral("Printed %1 report%2 as job %3")
            .arg(reports)
            .arg(reports == 1 ? "" : "s")
            .arg(number, 4, 10, QLatin1Char('0'));
    };
    report.cancelled = QStringLiteral("%1 was cancelled: nothing of it prints").arg(label);
    report.failed = QStringLiteral("%1 was not printed").arg(label);
    StartJob(label, std::move(work), std::move(report));
}

// Asks for no checked report and leaves PrintCounter alone at the start, so its report does not
// set counter either.
void TMainForm::Quickie() {
    if (JobRunning()) return;
    PrintStack* stack = nullptr;
    try {
        stack = &printStack();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Printing the current view"), e);
        return;
    }
    const PrintJobPlan plan = day_.PlanCurrentView();
    PrintStack::Work work = stack->printJob(plan, PrintOwnCharacters());
    JobReport report;
    report.done = [] { return QStringLiteral("Printed the current view"); };
    report.cancelled = QStringLiteral("Printing the current view was cancelled");
    report.failed = QStringLiteral("Printing the current view failed");
    StartJob(QStringLiteral("Current view"), std::move(work), std::move(report));
}

void TMainForm::OptionsMenuClick() {
    if (!optionsForm) return;
    TOptionsForm& dialog = *optionsForm;
    dialog.ShowChoice(day_.CurrentChoice(), Day::TrackRows());
    // The target is set just for the time the dialog is open. A limit passed to it goes straight
    // to day_, so it does not depend on OK.
    dialog.setLimitTarget([this](std::uint16_t limit) { day_.SetPerformanceLimit(limit); });
    const int result = dialog.exec();
    dialog.setLimitTarget({});
    if (result != QDialog::Accepted) return;
    StopSearches();  // the rebuild rewrites report files
    try {
        day_.ApplyOptions(dialog.Choice(), ReportListBox->currentRow());
        ShowList();
        const auto& entries = day_.list().entries;
        // Blank entries take up lines in the list but are no reports, so they are left out of the
        // count.
        const auto listed = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.blank(); });
        ShowOutcome(QStringLiteral("Applied the options: %1 report%2 listed").arg(listed).arg(listed == 1 ? "" : "s"));
        // A negative selection means that no entry is chosen, and the viewer then keeps its text.
        if (day_.list().selected >= 0) ShowReportFile(day_.EntryFile(day_.list().selected));
        ReportListBox->setFocus();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Listing the reports with the new options"), e);
    }
}

}  // namespace morvanta
