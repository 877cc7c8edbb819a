// SPDX-License-Identifier: MIT
// Printing the simulcast schedule of the checked tracks, and its options dialog.
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/JobNames.h"
#include "app/MainForm.h"
#include "app/SimoForm.h"
#include "app/PrintStackLoader.h"

namespace morvanta {

void TMainForm::PrintSimoClick() {
    if (JobRunning()) return;
    std::optional<SchedulePlan> plan;
    PrintStack* stack = nullptr;
    try {
        stack = &printStack();
        // The two-up choice is the box as the dialog was left, even when it was closed without OK.
        const bool twoUp = simoOpts ? simoOpts->x2->isChecked() : day_.scheduleSettings().twoUp;
        plan = day_.PlanSchedule(ToCp437Lossy(RaceDate->text()), twoUp);
        // The viewer shows the schedule as written, printed or not.
        LoadViewer(day_.ReadText("SimoDump.LST"));
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Printing the schedule"), e);
        return;
    }
    if (!plan) {
        ShowOutcome(QStringLiteral("No schedule line belongs to the checked tracks: nothing was printed"));
        return;
    }  // the viewer shows the empty schedule; nothing was printed
    JobReport report;
    report.done = [] { return QStringLiteral("Printed the schedule of the checked tracks"); };
    report.cancelled = QStringLiteral("Printing the schedule was cancelled");
    report.failed = QStringLiteral("The schedule was not printed");
    // Back to what the viewer showed. When that file is gone (or nothing was shown yet) the
    // schedule stays in view.
    report.after = [this] {
        if (!day_.ShownFileStands()) return;
        try {
            LoadViewer(day_.ShownText());
        } catch (const std::exception&) {
        }
    };
    StartJob(QStringLiteral("Schedule"), stack->scheduleJob(*plan), std::move(report));
}

void TMainForm::optionsClick() {
    if (!simoOpts) simoOpts = new TSimoOpts(day_.scheduleSettings(), this);
    simoOpts->setStoredSettings(&day_.scheduleSettings());
    simoOpts->LoadFromStored();
    simoOpts->exec();
}

}  // namespace morvanta
