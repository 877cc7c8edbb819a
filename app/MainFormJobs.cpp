// SPDX-License-Identifier: MIT
// Print jobs that leave the window alive: each job's back end runs on a worker thread of its
// own while the window repaints and answers, with a progress display and Cancel; the print
// preview and the PDF export over the same painting; the print preferences.
#include <chrono>
#include <exception>
#include <filesystem>
#include <string>
#include <optional>
#include <system_error>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ErrorBox.h"
#include "app/JobNames.h"
#include "app/History.h"
#include "app/MainForm.h"
#include "history/Database.h"
#include "history/KeptDays.h"
#include "app/PrintStackLoader.h"
#include "app/Settings.h"
#include "print/OutputModes.h"

namespace morvanta {
namespace {

// Runs a print job on a worker while the window stays usable. A caller plans the job and hands its
// work and a JobReport to StartJob, which turns off the controls that could disturb it and, after
// a short delay, has a progress display opened that a timer refreshes. When jobRunner_ signals the
// end, JobEnded restores the window, shows the text that fits the outcome and carries out a close
// that was put off. The PDF export takes this path, while the preview runs inside its own call.
// BuildPrintMenu has to run before the first job, since it creates the runner and the timer.
constexpr int kProgressDelayMs = 500;
// Ten refreshes a second, both for the progress display and for the question in AskWaitForJob.
constexpr int kProgressStepMs = 100;

}  // namespace

// Pads with zeros to at least four digits: 7 gives "Job 0007", while 12345 keeps its five digits.
QString JobName(std::uint16_t number) { return QStringLiteral("Job %1").arg(number, 4, 10, QLatin1Char('0')); }

// ---- the menu ----------------------------------------------------------------------------------

void TMainForm::BuildPrintMenu(QMenuBar* bar) {
    PrintMenu = bar->addMenu(QStringLiteral("Pri&nt"));
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    PrintMenuPrint = PrintMenu->addAction(QStringLiteral("&PRINT the Checked Reports"));
    PrintMenuPrint->setObjectName(QStringLiteral("PrintMenuPrint"));
    PrintMenuPrint->setShortcut(QKeySequence::Print);
    PrintMenu->addSeparator();
    PreviewMenu = PrintMenu->addAction(QStringLiteral("Pre&view…"));
    PreviewMenu->setObjectName(QStringLiteral("PreviewMenu"));
    PreviewMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    ExportPdfMenu = PrintMenu->addAction(QStringLiteral("&Export PDF…"));
    ExportPdfMenu->setObjectName(QStringLiteral("ExportPdfMenu"));
    ExportPdfMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    PrintMenu->addSeparator();
    PreferencesMenu = PrintMenu->addAction(QStringLiteral("P&references…"));
    PreferencesMenu->setObjectName(QStringLiteral("PreferencesMenu"));
    PrintMenu->addSeparator();
    JobNumberMenu = PrintMenu->addAction(QStringLiteral("Last &Job Number"));
    JobNumberMenu->setObjectName(QStringLiteral("JobNumberMenu"));
    // PRINT's own rule: a click on a button that is off while a job runs does nothing.
    connect(PrintMenuPrint, &QAction::triggered, this, [this] {
        if (PrintButton->isEnabled()) PrintButton->click();
    });
    // What the white square shows while the mouse holds it, in words a screen reader reads.
    connect(JobNumberMenu, &QAction::triggered, this, [this] {
        ShowOutcome(QStringLiteral("The last job number is %1")
                        .arg(QString::fromStdString(day_.jobCounter().text()).trimmed()));
    });
    connect(PreviewMenu, &QAction::triggered, this, &TMainForm::PreviewClick);
    connect(ExportPdfMenu, &QAction::triggered, this, &TMainForm::ExportPdfClick);
    connect(PreferencesMenu, &QAction::triggered, this, &TMainForm::PreferencesClick);

    // Runner and timer are Qt children of the form, which deletes them. JobRunning, WaitForJob and
    // CancelJob test the pointer because they may be called before this line has run; StartJob
    // does not.
    jobRunner_ = new TJobRunner(this);
    connect(jobRunner_, &TJobRunner::finished, this, &TMainForm::JobEnded);
    progressTimer_ = new QTimer(this);
    // Setting the interval does not start the timer: ShowJobProgress starts it and JobEnded stops
    // it.
    progressTimer_->setInterval(kProgressStepMs);
    connect(progressTimer_, &QTimer::timeout, this, &TMainForm::UpdateJobProgress);
}

// ---- running a job -----------------------------------------------------------------------------

bool TMainForm::JobRunning() const { return jobRunner_ && jobRunner_->running(); }

// Makes no cancel request of its own, so a caller that wants an early end calls CancelJob first.
void TMainForm::WaitForJob() {
    if (jobRunner_) jobRunner_->waitForEnd();
}

// This is a request and not an end: the controls stay off and the display stays up until JobEnded
// runs.
void TMainForm::CancelJob() {
    if (jobRunner_) jobRunner_->cancel();
}

// StartJob passes false and JobEnded true. The preferences and the last job number are not in this
// list and stay usable during a job; SpinFontDblClick makes its own test for a running job.
void TMainForm::SetJobControlsEnabled(bool on) {
    // Whatever could start a second job or change what a job reads is off while one runs; a
    // click or key on them then does nothing, now or later.
    PrintButton->setEnabled(on);
    FontSelect->setEnabled(on);
    PrintSimo->setEnabled(on);
    OptionsMenu->setEnabled(on);
    FileMenuSave->setEnabled(on);
    FileMenuLoad->setEnabled(on);
    FileMenuOpenDay->setEnabled(on);
    MenuEdit->setEnabled(on);
    test1->setEnabled(on);
    PreviewMenu->setEnabled(on);
    ExportPdfMenu->setEnabled(on);
}

// When the runner does not take the work, this returns before any member changes, so jobLabel_ and
// jobReport_ still describe the job that is running.
void TMainForm::StartJob(const QString& label, TJobRunner::Work work, JobReport report) {
    if (!jobRunner_->start(std::move(work))) return;
    jobLabel_ = label;
    jobReport_ = std::move(report);
    SetJobControlsEnabled(false);
    setCursor(Qt::BusyCursor);
    // A job that takes 300 ms is over before this 500 ms shot fires; ShowJobProgress then finds
    // nothing running and no window flashes up.
    QTimer::singleShot(kProgressDelayMs, this, &TMainForm::ShowJobProgress);
}

// The display is built for the first job that lasts long enough and used again for later ones, as
// JobEnded hides it without deleting it.
void TMainForm::ShowJobProgress() {
    if (!JobRunning()) return;
    if (!JobProgress) {
        JobProgress = new QProgressDialog(this);
        JobProgress->setObjectName(QStringLiteral("JobProgress"));
        JobProgress->setWindowTitle(QStringLiteral("Printing"));
        JobProgress->setWindowModality(Qt::NonModal);
        // With these on, QProgressDialog would reset and hide itself once the value reached the
        // maximum, even if the job had not ended. JobEnded decides when it goes.
        JobProgress->setAutoClose(false);
        JobProgress->setAutoReset(false);
        // StartJob has already waited, so the dialog's own waiting time, four seconds by default,
        // is turned off.
        JobProgress->setMinimumDuration(0);
        JobProgress->setCancelButtonText(QStringLiteral("&Cancel"));
        // A bar made here can carry an accessible name; setBar gives it to the dialog, which owns
        // it from then on.
        auto* bar = new QProgressBar(JobProgress);
        bar->setAccessibleName(QStringLiteral("Sheets printed"));
        JobProgress->setBar(bar);
        // Cancel asks the job to stop at its next sheet; the display goes when the job has ended.
        connect(JobProgress, &QProgressDialog::canceled, this, [this] {
            jobRunner_->cancel();
            // Shows "cancelling…" now instead of at the next tick of the timer.
            UpdateJobProgress();
            // QProgressDialog hides itself when Cancel is pressed, so it has to be shown again to
            // stay until the job has really ended.
            JobProgress->show();
        });
    }
    // Takes the bar back to its start after an earlier job; with auto-close off this does not hide
    // the dialog.
    JobProgress->reset();
    UpdateJobProgress();
    JobProgress->show();
    progressTimer_->start();
}

// A cancel request wins over the count, and a total of 0 means that the sheets are not counted
// yet. Sheet 3 with a total of 12 gives "sheet 3 of 12". The runner is used without a test, so
// call this for a running job.
QString TMainForm::JobStateText() const {
    const SharedProgress& progress = jobRunner_->progress();
    if (jobRunner_->cancelRequested()) return QStringLiteral("cancelling…");
    if (progress.total() > 0) return QStringLiteral("sheet %1 of %2").arg(progress.sheet()).arg(progress.total());
    return QStringLiteral("preparing the sheets…");
}

// Returns true to wait and false to cancel. Nothing is cancelled here: the caller has to act on
// the answer.
bool TMainForm::AskWaitForJob() {
    // When askJobClose_ is set, it gives the answer in place of the message box.
    if (askJobClose_) return askJobClose_(jobLabel_);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Morvanta"), QString(), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("JobCloseQuestion"));
    box.setInformativeText(QStringLiteral("Wait for it to finish, or cancel it? The program closes after it."));
    QPushButton* waitButton = box.addButton(QStringLiteral("&Wait"), QMessageBox::AcceptRole);
    QPushButton* cancelButton = box.addButton(QStringLiteral("&Cancel the Job"), QMessageBox::DestructiveRole);
    // Enter then means waiting, so a hasty key press does not throw the job away.
    box.setDefaultButton(waitButton);
    const auto update = [this, &box] {
        if (JobRunning()) box.setText(QStringLiteral("%1 is still printing: %2").arg(jobLabel_, JobStateText()));
    };
    update();
    // box.exec runs an event loop of its own, so this timer and the runner's signal still get
    // through while the question is open.
    QTimer follow;
    follow.setInterval(kProgressStepMs);
    connect(&follow, &QTimer::timeout, &box, update);
    follow.start();
    // A job that ends meanwhile leaves nothing to wait for or cancel: the question goes.
    const QMetaObject::Connection ended =
        connect(jobRunner_, &TJobRunner::finished, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
    disconnect(ended);
    // When the job's own end closed the box, the cancel button was not clicked, so the answer is
    // to wait.
    return box.clickedButton() != cancelButton;
}

void TMainForm::UpdateJobProgress() {
    if (!JobProgress || !JobRunning()) return;
    const SharedProgress& progress = jobRunner_->progress();
    // Both counts are read once, so the bar's maximum and value come from the same numbers even if
    // the worker moves on meanwhile.
    const int total = progress.total();
    const int sheet = progress.sheet();
    JobProgress->setLabelText(QStringLiteral("%1: %2").arg(jobLabel_, JobStateText()));
    // A maximum of 0 would turn the bar into a busy indicator, so an unknown total counts as 1.
    JobProgress->setMaximum(std::max(total, 1));
    // The sheet being printed does not count as done: sheet 3 of 12 fills 2 of 12. The inner bound
    // turns sheet 0 into 0 instead of -1, and the outer one keeps the value within the maximum.
    JobProgress->setValue(std::min(std::max(sheet - 1, 0), std::max(total, 1)));
}

// First undoes what StartJob and ShowJobProgress set up, then reports the outcome, then runs the
// report's last step, and closes the window at the very end if that was asked for.
void TMainForm::JobEnded(TJobRunner::Outcome outcome, const QString& reason) {
    progressTimer_->stop();
    if (JobProgress) JobProgress->hide();
    unsetCursor();
    SetJobControlsEnabled(true);
    // The report moves to a local and the member is emptied before a callback runs, so a job
    // started from one of them could store its own report without disturbing this one.
    const JobReport report = std::move(jobReport_);
    jobReport_ = {};
    switch (outcome) {
    case TJobRunner::Outcome::Done:
        // Jobs that wrote "----" into PrintCounter at their start set counter, and this replaces
        // that mark.
        if (report.counter) PrintCounter->setText(QStringLiteral("-OK-"));
        if (report.done) ShowOutcome(report.done(), report.folder);
        break;
    case TJobRunner::Outcome::Cancelled:
        if (report.counter) PrintCounter->setText(QStringLiteral("Cancelled"));
        if (!report.cancelled.isEmpty()) ShowOutcome(report.cancelled);
        break;
    // The job's own text comes first and the runner's reason after it, as in "Job 0007 was not
    // printed: " followed by the reason.
    case TJobRunner::Outcome::Failed: ShowErrorBox(this, QStringLiteral("%1: %2").arg(report.failed, reason)); break;
    }
    // The last step also runs after a cancel, but not after a failure. The schedule uses it to
    // bring back the text that the viewer showed before.
    if (outcome != TJobRunner::Outcome::Failed && report.after) report.after();
    if (closeAfterJob_) {
        // Cleared before close, because close runs the window's close handling again and must not
        // find the request still standing.
        closeAfterJob_ = false;
        close();
    }
}

// ---- preview and export ------------------------------------------------------------------------

void TMainForm::PreviewClick() {
    // The preview does not go through StartJob, so nothing else here would keep it apart from a
    // running job.
    if (JobRunning()) return;
    const PrintJobPlan plan = day_.PlanPreview(std::chrono::system_clock::now(), ChosenPaper());
    const bool own = PrintOwnCharacters();
    const bool facing = plan.duplex && IsPclMode(plan.mode) && LayoutLetter(plan.mode) != 'G';
    PrintStack::PreviewOutcome outcome;
    AppSettings settings;
    try {
        outcome = printStack().preview(plan, own, facing, QStringLiteral("Preview of %1").arg(JobName(plan.number)),
                                       settings.value(QStringLiteral("preview/geometry")).toByteArray(), this);
    } catch (const std::exception& e) {
        ShowErrorBox(this,
                     QStringLiteral("The preview could not be prepared: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    // Saved before the failure text is looked at, so the preview window's geometry is kept even
    // when the preview failed.
    settings.setValue(QStringLiteral("preview/geometry"), outcome.geometry);
    if (!outcome.failure.isEmpty())
        ShowErrorBox(this, QStringLiteral("The preview of %1 failed: %2").arg(JobName(plan.number), outcome.failure));
    // The previewed plan is not handed over: PrintButtonClick makes its own plan from the checked
    // reports. A failure reported above does not stop this request.
    if (outcome.printRequested) PrintButtonClick();
}

void TMainForm::ExportPdfClick() {
    if (JobRunning()) return;
    if (!day_.AnyChecked()) {
        ShowOutcome(QStringLiteral("Nothing is checked: check the reports to export"));
        return;
    }
    // The documents folder, made if the user has none yet.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The result is not needed, as this folder is just a suggestion and the user can pick another.
    QDir().mkpath(documents);
    const QString suggested =
        QDir(documents).filePath(QString::fromStdString(ExportFileName(RaceDate->text().toStdString())));
    // When askExportPath_ is set, it answers in place of the file dialog.
    QString path = askExportPath_ ? askExportPath_(suggested)
                                  : QFileDialog::getSaveFileName(this, QStringLiteral("Export PDF"), suggested,
                                                                 QStringLiteral("PDF documents (*.pdf)"));
    // An empty path means that the dialog was cancelled. This comes before the planning, so no job
    // number is used.
    if (path.isEmpty()) return;
    // Case does not matter: "Races.PDF" stays as it is, "Races" becomes "Races.pdf" and
    // "Races.txt" becomes "Races.txt.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");

    // Both are needed after the try block. The plan is optional because it has no value until
    // PlanPrintChecked has returned.
    std::optional<PrintJobPlan> planned;
    PrintStack* stack = nullptr;
    try {
        stack = &printStack();
        // A PDF is a job: it takes the next number like PRINT.
        planned = day_.PlanPrintChecked(std::chrono::system_clock::now(), ChosenPaper());
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("The PDF export could not start: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    const PrintJobPlan plan = std::move(*planned);
    PrintCounter->setText(QStringLiteral("----"));
    const QString label = JobName(plan.number);
    JobReport report;
    report.counter = true;
    // Runs from JobEnded, after this method has returned, so it holds the path by value. It reads
    // the sheet count from the runner at that time.
    report.done = [this, path] {
        // At least 1, so the text never speaks of 0 sheets.
        const int sheets = std::max(jobRunner_->progress().sheet(), 1);
        // One arg call fills the three places together, so a file name that contains "%1" is not
        // searched for places. The English format writes 1200 sheets as "1,200".
        return QStringLiteral("Exported %1 sheet%2 to %3")
            .arg(QLocale(QLocale::English).toString(sheets), sheets == 1 ? QString() : QStringLiteral("s"),
                 QFileInfo(path).fileName());
    };
    // The text names just the file; its folder goes to ShowOutcome as a separate value.
    report.folder = QFileInfo(path).absolutePath();
    report.cancelled = QStringLiteral("%1 was cancelled: no PDF was written").arg(label);
    report.failed = QStringLiteral("%1: the PDF was not written").arg(label);
    StartJob(label, stack->pdfJob(plan, path, PrintOwnCharacters()), std::move(report));
}

// The widgets are children of a dialog on the stack and go with it. Cancel stores nothing, since
// the values are read after OK.
void TMainForm::PreferencesClick() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PreferencesForm"));
    dialog.setWindowTitle(QStringLiteral("Preferences"));
    auto* own = new QCheckBox(QStringLiteral("Print the reports' own characters"), &dialog);
    own->setObjectName(QStringLiteral("OwnCharacters"));
    own->setChecked(PrintOwnCharacters());
    auto* note = new QLabel(QStringLiteral("In the WIN modes, box drawing, \"½\" and accented letters print as the "
                                           "viewer shows them.\nOff: they print as ASCII look-alikes (\"8 t\" for "
                                           "\"8½t\"), as they always have."),
                            &dialog);
    // How many race days the past days keep.
    auto* keptDays = new QSpinBox(&dialog);
    keptDays->setObjectName(QStringLiteral("KeptDays"));
    keptDays->setRange(0, ProgramHistory::kMaxLimit);
    keptDays->setValue(ProgramHistory::limit());
    // A spin box shows this text at its minimum, so 0 reads as "none".
    keptDays->setSpecialValueText(QStringLiteral("none"));
    auto* keptLabel = new QLabel(QStringLiteral("Past &days kept:"), &dialog);
    keptLabel->setBuddy(keptDays);
    auto* keptRow = new QHBoxLayout;
    keptRow->addWidget(keptLabel);
    keptRow->addWidget(keptDays);
    keptRow->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(own);
    layout->addWidget(note);
    layout->addLayout(keptRow);
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted) {
        SetPrintOwnCharacters(own->isChecked());
        // An unchanged number skips both the storing and the trimming.
        if (keptDays->value() != ProgramHistory::limit()) {
            ProgramHistory::setLimit(keptDays->value());
            // Fewer days go at once, the oldest first.
            const auto limit = static_cast<std::size_t>(keptDays->value());
            const std::filesystem::path days = ProgramHistory::get().daysFolder();
            // The work holds copies of the limit and the folder, so it needs nothing from this
            // dialog whenever it runs.
            ProgramHistory::get().run([limit, days](HistoryDb& db) {
                try {
                    // An unusable database is left alone and a failed trim is dropped without a
                    // message. The new limit stands in both cases, because setLimit ran before.
                    if (db.usable()) KeptDays(db, days).trim(limit);
                } catch (const std::exception&) {
                }
            });
        }
    }
}

}  // namespace morvanta
