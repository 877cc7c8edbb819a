// SPDX-License-Identifier: MIT
// Saving and loading archives, and the scratch editor.
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QInputDialog>

#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "archive/Archive.h"
#include "platform/Cp437.h"

namespace morvanta {
namespace {

/// Asks until the answer is a valid archive name; nullopt when the answer is empty or the box
/// was cancelled. A name is judged by its code page 437 characters (one byte each, as the
/// archive folder of a subscriber's installation knows them); a character outside that set
/// makes it invalid. The name is returned as the file system spells it (UTF-8).
std::optional<std::string> AskArchiveName(TMainForm& form, const QString& title, const QString& prompt) {
    for (;;) {
        const std::optional<QString> answer = form.AskText(title, prompt);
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

}  // namespace

std::optional<QString> TMainForm::AskText(const QString& title, const QString& prompt) {
    if (askText_) return askText_(title, prompt);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, QString(), &ok);
    if (!ok) return std::nullopt;
    return text;
}

void TMainForm::SaveButtonClick() {
    const std::optional<std::string> name =
        AskArchiveName(*this, QStringLiteral("Save File"), QStringLiteral("Save Morvanta.TXT as: "));
    if (!name) return;
    try {
        day_.SaveArchive(*name);
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
    }
}

void TMainForm::LoadButtonClick() {
    const std::optional<std::string> name =
        AskArchiveName(*this, QStringLiteral("Load File"), QStringLiteral("Load Morvanta.TXT from: "));
    if (!name) return;
    try {
        if (day_.LoadArchive(*name)) ShowListAndFirstReport();
    } catch (const std::exception& e) {
        // The day's list is what the failure left; show that one.
        ShowList();
        ShowErrorBox(this, e);
    }
}

void TMainForm::MenuEditClick() {
    const int row = ReportListBox->currentRow();
    const std::string file = day_.EntryFile(row);
    if (file.empty()) {
        ShowErrorBox(this, row < 0 ? QStringLiteral("No report is selected: select the report to edit in the list.")
                                   : QStringLiteral("The selected entry is blank: there is no report to edit."));
        return;
    }
    std::vector<std::string> lines;
    try {
        lines = day_.ReportLines(file);
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
        return;
    }

    if (!editForm) editForm = new TEditForm(this);
    editForm->LoadLines(lines);
    if (editForm->exec() != QDialog::Accepted) return;  // closed without OK: nothing is written

    // The saved edit stays even when the odds cannot be normalised again; the viewer shows the
    // file as it now stands either way, and the first failure is reported once.
    std::exception_ptr failure;
    try {
        failure = day_.SaveScratchEdit(file, editForm->EditedLines());
    } catch (const std::exception& e) {
        ShowErrorBox(this, e);
        return;
    }
    try {
        LoadViewer(day_.folder().path(file));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    ReportListBox->setFocus();
    if (failure) ShowFailure(this, failure);
}

}  // namespace morvanta
