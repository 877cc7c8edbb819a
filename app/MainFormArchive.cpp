// SPDX-License-Identifier: MIT
// Saving and loading archives, and the scratch editor.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QInputDialog>

#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "archive/Archive.h"
#include "archive/Odds.h"
#include "platform/Cp437.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

/// Asks with the input box until the answer is a valid archive name; nullopt when the answer is
/// empty or the box was cancelled. A name is judged by its code page 437 characters (one byte
/// each, as the archive folder of a subscriber's installation knows them); a character outside
/// that set makes it invalid. The name is returned as the file system spells it (UTF-8).
std::optional<std::string> AskArchiveName(TMainForm& form, const QString& title, const QString& prompt) {
    for (;;) {
        std::optional<QString> answer;
        if (form.AskText) {
            answer = form.AskText(title, prompt);
        } else {
            bool ok = false;
            const QString text = QInputDialog::getText(&form, title, prompt, QLineEdit::Normal, QString(), &ok);
            if (ok) answer = text;
        }
        if (!answer || answer->isEmpty()) return std::nullopt;
        std::string bytes;
        if (utf16ToCp437(answer->toStdU16String(), bytes) && IsValidArchiveName(bytes)) return answer->toStdString();
    }
}

void ShowFailure(QWidget* parent, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ShowErrorBox(parent, e);
    }
}

/// The list from the report text as it stands after a load that failed, or none at all.
void RecoverAfterFailedLoad(TMainForm& form) {
    try {
        form.reports = SplitReportText(form.folder, form.schedule);
        form.list = BuildReportList(form.folder, form.reports, form.optionsRecord, form.limitPending);
        SetInitialChecks(form.list);
    } catch (const std::exception&) {
        form.reports.clear();
        form.list = ReportListModel{};
    }
    form.ShowList();
}

}  // namespace

void TMainForm::SaveButtonClick() {
    const std::optional<std::string> name =
        AskArchiveName(*this, QStringLiteral("Save File"), QStringLiteral("Save Morvanta.TXT as: "));
    if (!name) return;
    try {
        std::vector<std::string> files;
        for (std::string& file : CheckedFiles())
            if (!file.empty()) files.push_back(std::move(file));  // a checked blank entry has no file
        GatherCheckedReports(folder, files, ArchivePath(folder, *name));
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
    }
}

void TMainForm::LoadButtonClick() {
    const std::optional<std::string> name =
        AskArchiveName(*this, QStringLiteral("Load File"), QStringLiteral("Load Morvanta.TXT from: "));
    if (!name) return;
    bool rejoined = false;
    try {
        const std::filesystem::path archive = ArchivePath(folder, *name);
        if (!std::filesystem::is_regular_file(archive)) return;  // no such archive: nothing to do

        RejoinReportFiles(folder, reports);
        rejoined = true;
        CopyArchiveToReportText(folder, archive);
        CutAndListReportText();
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
        // The old report files are gone once rejoined. A list still naming them would make the
        // rejoin at exit write an empty report text, so the list is rebuilt from whatever text
        // now stands, or emptied when that fails too; the report text itself is kept either way.
        if (rejoined) RecoverAfterFailedLoad(*this);
    }
}

void TMainForm::MenuEditClick() {
    const int row = ReportListBox->currentRow();
    if (row < 0) {
        ShowErrorBox(this, QStringLiteral("No report is selected: select the report to edit in the list."));
        return;
    }
    const std::string file = EntryFile(row);
    if (file.empty()) {
        ShowErrorBox(this, QStringLiteral("The selected entry is blank: there is no report to edit."));
        return;
    }
    const std::filesystem::path path = folder.path(file);
    std::vector<std::string> lines;
    try {
        lines = readTextLines(path);
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
        return;
    }

    if (!editForm) editForm = new TEditForm(this);
    editForm->LoadLines(lines);
    if (editForm->exec() != QDialog::Accepted) return;  // closed without OK: nothing is written

    try {
        TextWriter writer(path, TextWriter::Mode::Replace);
        for (const std::string& line : editForm->EditedLines()) writer.writeLine(line);
        writer.commit();
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
        return;
    }

    // The saved edit stays even when the odds cannot be re-normalised; the viewer shows the file
    // as it now stands either way, and the first failure is reported once.
    std::exception_ptr failure;
    try {
        RenormaliseOdds(folder, file);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        LoadViewer(path);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    ReportListBox->setFocus();
    if (failure) ShowFailure(this, failure);
}

}  // namespace morvanta
