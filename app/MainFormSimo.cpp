// SPDX-License-Identifier: MIT
// Printing the simulcast schedule of the checked tracks, and its options dialog.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/SimoForm.h"
#include "platform/Cp437.h"
#include "platform/qt/ProgramPrinter.h"
#include "platform/qt/QtPrinterCanvas.h"

namespace morvanta {
namespace {

/// The label's text as the printer draws it; a character with no byte prints as "?".
std::string ToCp437(const QString& text) {
    std::u16string rest = text.toStdU16String();
    std::string bytes;
    std::string part;
    std::size_t bad = 0;
    while (!utf16ToCp437(rest, part, &bad)) {
        bytes += part.substr(0, bad);
        bytes += '?';
        rest.erase(0, bad + 1);
    }
    return bytes + part;
}

/// The texts of the checked entries of the list, blank entries (empty text) included.
std::vector<std::string> CheckedEntryTexts(const TMainForm& form) {
    std::vector<std::string> texts;
    for (const ListEntry& entry : form.list.entries)
        if (entry.checked) texts.emplace_back(ListText(form.reports, entry));
    return texts;
}

}  // namespace

void TMainForm::PrintSimoClick() {
    try {
        const std::vector<std::string> lines = FilterSchedule(schedule, CheckedEntryTexts(*this));
        WriteScheduleFile(folder, lines);
        LoadViewer(folder.path("SimoDump.LST"));
        if (lines.empty()) return;  // the viewer shows the empty schedule; nothing to print

        // The two-up choice is the box as the dialog was left, even when it was closed without OK.
        const bool twoUp = simoOpts ? simoOpts->x2->isChecked() : simo.twoUp;
        QtPrinterCanvas canvas(programPrinter());
        PrintSchedule(folder, ToCp437(RaceDate->text()), simo, twoUp, canvas);
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
        return;
    }

    // Back to what the viewer showed. When that file is gone (or nothing was shown yet) the
    // schedule stays in view: it has printed, and there is nothing to complain about.
    std::error_code error;
    if (currentReportPath.empty() || !std::filesystem::is_regular_file(currentReportPath, error)) return;
    try {
        LoadViewer(currentReportPath);
    } catch (const std::exception&) {
    }
}

void TMainForm::optionsClick() {
    if (!simoOpts) simoOpts = new TSimoOpts(simo, this);
    simoOpts->setStoredSettings(&simo);
    simoOpts->LoadFromStored();
    simoOpts->exec();
}

}  // namespace morvanta
