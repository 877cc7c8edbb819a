// SPDX-License-Identifier: MIT
// Printing the simulcast schedule of the checked tracks, and its options dialog.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/SimoForm.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"

namespace morvanta {

void TMainForm::PrintSimoClick() {
    bool printed = false;
    try {
        // The two-up choice is the box as the dialog was left, even when it was closed without OK.
        const bool twoUp = simoOpts ? simoOpts->x2->isChecked() : day_.scheduleSettings().twoUp;
        QtPrinterCanvas canvas(programPrinter());
        // The viewer shows the schedule as written, printed or not.
        printed = day_.PrintSchedule(canvas, ToCp437Lossy(RaceDate->text()), twoUp,
                                     [this] { LoadViewer(day_.folder().path("SimoDump.LST")); });
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Printing the schedule failed"), e);
        return;
    }
    if (!printed) {
        ShowOutcome(QStringLiteral("No schedule line belongs to the checked tracks: nothing was printed"));
        return;
    }  // the viewer shows the empty schedule; nothing was printed

    // Back to what the viewer showed. When that file is gone (or nothing was shown yet) the
    // schedule stays in view: it has printed, and there is nothing to complain about.
    const std::filesystem::path& shown = day_.shownFile();
    std::error_code error;
    if (shown.empty() || !std::filesystem::is_regular_file(shown, error)) return;
    try {
        LoadViewer(shown);
    } catch (const std::exception&) {
    }
}

void TMainForm::optionsClick() {
    if (!simoOpts) simoOpts = new TSimoOpts(day_.scheduleSettings(), this);
    simoOpts->setStoredSettings(&day_.scheduleSettings());
    simoOpts->LoadFromStored();
    simoOpts->exec();
}

}  // namespace morvanta
