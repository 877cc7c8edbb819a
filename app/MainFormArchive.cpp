// SPDX-License-Identifier: MIT
// Saving and loading archives, and the scratch editor.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QInputDialog>
#include <QLabel>
#include <QStringList>

#include "app/ArchivePicker.h"
#include "app/Cp437Text.h"
#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/ReportViewer.h"
#include "archive/Archive.h"

namespace morvanta {
namespace {

void ShowFailure(QWidget* parent, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ShowErrorBox(parent, e);
    }
}

// A name is judged by its code page 437 characters (one byte each, as the archive folder of a
// subscriber's installation knows them); a character outside that set makes it invalid. Empty
// for a valid name.
QString ArchiveNameProblem(const QString& name) {
    const std::optional<std::string> bytes = ToCp437(name);
    return bytes ? QString::fromStdString(ArchiveNameFault(*bytes))
                 : QStringLiteral("it holds a character that code page 437 cannot hold");
}

// An archive's name as a person reads it: the file system's UTF-8, or code page 437 bytes (a
// name copied from a subscriber's older installation), as the lookup of names takes it.
QString ShownArchiveName(const std::string& file) {
    const QString name = QString::fromStdString(file);
    return name.toStdString() == file ? name : FromCp437(file);
}

// Whether an archive file is one the load takes: its name one a typed name could be, judged by
// its code page 437 characters whichever way it is spelled.
bool LoadableArchive(const std::string& file) {
    const QString name = QString::fromStdString(file);
    return name.toStdString() == file ? ArchiveNameProblem(name).isEmpty() : ArchiveNameFault(file).empty();
}

}  // namespace

std::optional<QString> TMainForm::AskText(const QString& title, const QString& prompt, const QString& text_) {
    if (askText_) return askText_(title, prompt);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, text_, &ok);
    if (!ok) return std::nullopt;
    return text;
}

// A rejected name comes back in the box with the reason above it. The name is returned as the
// file system spells it (UTF-8, or the bytes of an offered file). With `offered`, the box is the
// list of those archive files to pick from, where a name can still be typed; the text asker, when
// set, stands for either box.
std::optional<std::string> TMainForm::AskArchiveName(const QString& title, const QString& prompt,
                                                     const std::vector<std::string>* offered) {
    QStringList shown;
    if (offered)
        for (const std::string& file : *offered) shown << ShownArchiveName(file);
    QString reason;
    QString typed;
    for (;;) {
        const QString ask =
            reason.isEmpty()
                ? prompt
                : QStringLiteral("\u201C%1\u201D cannot be an archive name: %2.\n\n%3").arg(typed, reason, prompt);
        std::optional<QString> answer;
        if (offered && !askText_) {
            if (!archivePicker) archivePicker = new TArchivePicker(this);
            answer = archivePicker->pick(title, ask, shown, typed);
        } else {
            answer = AskText(title, ask, typed);
        }
        if (!answer || answer->isEmpty()) return std::nullopt;
        typed = *answer;
        if (const qsizetype at = shown.indexOf(typed); at >= 0) return (*offered)[static_cast<std::size_t>(at)];
        reason = ArchiveNameProblem(typed);
        if (reason.isEmpty()) return typed.toStdString();
    }
}

void TMainForm::SaveButtonClick() {
    const std::optional<std::string> name =
        AskArchiveName(QStringLiteral("Save File"), QStringLiteral("Save the checked reports as: "));
    if (!name) return;
    const QString shown = QStringLiteral("Archive/") + QString::fromStdString(*name);
    const std::size_t reports = day_.CheckedReportsStanding();
    const QString count = QStringLiteral("%1 report%2").arg(reports).arg(reports == 1 ? "" : "s");
    if (day_.ArchiveExists(*name) &&
        !ConfirmBox(this, QStringLiteral("Save File"),
                    QStringLiteral("%1 exists already.\n\nReplace it with the %2 checked now?").arg(shown, count))) {
        ShowOutcome(QStringLiteral("Nothing saved: %1 is kept as it was").arg(shown));
        return;
    }
    try {
        day_.SaveArchive(*name);
        ShowOutcome(reports == 0 ? QStringLiteral("Saved an empty archive to %1: nothing was checked").arg(shown)
                                 : QStringLiteral("Saved %1 to %2").arg(count, shown));
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Saving the archive"), e);
    }
}

void TMainForm::LoadButtonClick() {
    std::vector<std::string> offered = day_.ArchiveFiles();
    std::erase_if(offered, [](const std::string& file) { return !LoadableArchive(file); });
    const std::optional<std::string> name =
        AskArchiveName(QStringLiteral("Load File"), QStringLiteral("Load Morvanta.TXT from: "), &offered);
    if (!name) return;
    StopSearches();  // the day's report files are joined back and cut anew
    try {
        if (day_.LoadArchive(*name)) {
            ShowArchiveOnShow(ShownArchiveName(*name));
            ShowListAndFirstReport();
            ShowOutcome(QStringLiteral("Loaded the archive Archive/%1: %2 reports, in place of the day")
                            .arg(ShownArchiveName(*name))
                            .arg(day_.reports().size()));
        } else {
            ShowOutcome(QStringLiteral("There is no archive %1 in the Archive folder: nothing was loaded")
                            .arg(ShownArchiveName(*name)));
        }
    } catch (const std::exception& e) {
        // The day's list is what the failure left; show that one.
        ShowList();
        ShowErrorBox(this, QStringLiteral("Loading the archive"), e);
    }
}

void TMainForm::ShowArchiveOnShow(const QString& name) {
    if (raceDateText_.isNull()) raceDateText_ = RaceDate->text();
    if (name.isEmpty()) {
        RaceDate->setText(raceDateText_);
        RaceDate->setToolTip(QString());
        setWindowTitle(baseTitle_);
        raceDateText_ = QString();
        return;
    }
    RaceDate->setText(QStringLiteral("Archive ") + name);
    RaceDate->setToolTip(QStringLiteral("The archive %1 is on show, not the day's data file").arg(name));
    setWindowTitle(baseTitle_ + QStringLiteral("  \u2014  archive ") + name);
}

void TMainForm::MenuEditClick() {
    // The report the user reads, whether the list, a find or a watched name put it on show.
    const std::string file = ShownReportFile();
    if (file.empty()) {
        ShowOutcome(QStringLiteral("No report is on show: show the report to edit from the list"));
        return;
    }
    std::vector<std::string> lines;
    try {
        lines = day_.ReportLines(file);
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Opening the report for editing"), e);
        return;
    }

    if (!editForm) editForm = new TEditForm(this);
    editForm->LoadLines(lines);
    editForm->setWindowTitle(QStringLiteral("Edit \u2014 %1").arg(FromCp437(file)));
    if (editForm->exec() != QDialog::Accepted) return;  // closed without OK: nothing is written
    StopSearches();                                     // the report file is written anew

    // The saved edit stays even when the odds cannot be normalised again; the viewer shows the
    // file as it now stands either way, and the first failure is reported once.
    std::exception_ptr failure;
    try {
        failure = day_.SaveScratchEdit(file, editForm->EditedLines());
    } catch (const std::exception& e) {
        ShowErrorBox(this, QStringLiteral("Saving the edited report"), e);
        return;
    }
    try {
        LoadViewer(day_.ReadText(file));
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    ReportListBox->setFocus();
    ShowOutcome(QStringLiteral("Saved the edit of %1").arg(QString::fromStdString(file)));
    if (failure) ShowFailure(this, failure);
}

}  // namespace morvanta
