// SPDX-License-Identifier: MIT
// The main window's part in the past days: keeping each day decoded, and the menu items of the
// past days' windows.
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

#include "app/PastDays.h"

#include "app/Cp437Text.h"
#include "app/FindBar.h"
#include "app/History.h"
#include "app/MainForm.h"
#include "app/NotesDialog.h"
#include "app/ReportViewer.h"
#include "intake/DataDecoder.h"
#include "search/TextSearch.h"

namespace morvanta {

// Hands the day's data file and its subscriber code to the program history, whose worker thread
// does the keeping. The outcome comes back later through the callback, so this returns before the
// day is kept. Without the data file, or when the code can't be loaded, nothing is started.
void TMainForm::KeepDay() {
    if (!day_.folder().exists("Data/Morvanta.DAT")) return;
    std::string code;
    try {
        code = LoadSubscriberCode(day_.folder());
    } catch (const std::exception&) {
        return;  // the day itself reported it
    }
    QPointer<TMainForm> window(this);
    // Reads the flag and clears it in one step, so it silences a single run. Both early returns
    // stand above it, so a call that starts nothing leaves the flag set for the next one.
    const bool quiet = std::exchange(quietKeepFailure_, false);
    ProgramHistory::get().keepDay(day_.folder().path("Data/Morvanta.DAT"), code, [window, quiet](QString status) {
        if (quiet) return;
        // The worker ends before the window goes (the destructor waits for it).
        QMetaObject::invokeMethod(
            window.data(),
            [window, status] {
                // Runs on the window's own thread, since widgets may not be touched from the
                // worker. An empty status leaves the outcome on show as it is.
                if (window && !status.isEmpty()) window->ShowOutcome(status);
            },
            Qt::QueuedConnection);
    });
}

// Finds the menus by object name and skips the items of one that isn't there. BuildReadingParts
// creates FindMenu, so it has to run first. The note keeper made at the end must exist before
// MarkNoted or MakeWatchPanel uses it.
void TMainForm::BuildPastDays() {
    if (auto* archive = findChild<QMenu*>(QStringLiteral("ArchiveMenu"))) {
        QAction* past = archive->addAction(QStringLiteral("&Past Days\u2026"));
        past->setObjectName(QStringLiteral("PastDaysMenu"));
        connect(past, &QAction::triggered, this, &TMainForm::PastDaysClick);
    }
    if (auto* find = findChild<QMenu*>(QStringLiteral("FindMenu"))) {
        QAction* past = find->addAction(QStringLiteral("Find in Past &Days\u2026"));
        past->setObjectName(QStringLiteral("FindInPastDaysMenu"));
        past->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
        // The window holds the action as well as the menu, so the shortcut belongs to the window
        // itself.
        addAction(past);
        connect(past, &QAction::triggered, this, &TMainForm::FindInPastDaysClick);
        find->addSeparator();
        QAction* add = find->addAction(QStringLiteral("Add No&te\u2026"));
        add->setObjectName(QStringLiteral("AddNoteMenu"));
        add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
        addAction(add);
        connect(add, &QAction::triggered, this, &TMainForm::AddNoteClick);
        QAction* notes = find->addAction(QStringLiteral("Not&es\u2026"));
        notes->setObjectName(QStringLiteral("NotesMenu"));
        connect(notes, &QAction::triggered, this, &TMainForm::NotesClick);
    }
    // The notes of the names in the report on show, beside it when the user asks for them.
    if (auto* find = findChild<QMenu*>(QStringLiteral("FindMenu"))) {
        QAction* panel = find->addAction(QStringLiteral("Notes &Beside the Report"));
        panel->setObjectName(QStringLiteral("NotesPanelMenu"));
        panel->setCheckable(true);
        // The dock is built the first time the item is checked; after that, checking only shows or
        // hides it.
        connect(panel, &QAction::toggled, this, [this, panel](bool on) {
            if (on && !notesDock) MakeNotesPanel(panel);
            if (notesDock) notesDock->setVisible(on);
        });
    }
    noteKeeper = new TNoteKeeper(this);
    noteKeeper->setObjectName(QStringLiteral("NoteKeeper"));
    connect(noteKeeper, &TNoteKeeper::changed, this, &TMainForm::MarkNoted);
}

void TMainForm::PastDaysClick() {
    auto* dialog = findChild<TPastDaysDialog*>();
    if (!dialog) dialog = new TPastDaysDialog(this);
    dialog->reload();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// One dialog serves every call: it is a child of the window and is found again by its type. It
// opens even when the history can't be used, and the status bar then says why.
void TMainForm::FindInPastDaysClick() {
    auto* dialog = findChild<TPastFindDialog*>();
    if (!dialog) {
        dialog = new TPastFindDialog(this);
        dialog->setTodayOpener([this](const KeptDay& kept, const PastHit& hit) { return ShowTodaysHit(kept, hit); });
    }
    const QString selected = viewer->textCursor().selectedText();
    // Qt puts a paragraph separator where a selection crosses lines. Such a selection is no search
    // text, so the text already in the dialog stays.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) dialog->textEdit->setText(selected);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    dialog->textEdit->setFocus();
    if (!ProgramHistory::get().usable())
        ShowOutcome(QStringLiteral("Past days: %1").arg(ProgramHistory::get().problem()));
}

// Shows a past-days hit in the main window if its day is the one on show, and tells the caller
// whether it took the hit. True means a report of that name was found and passed to ShowHit, which
// reports its own failures.
bool TMainForm::ShowTodaysHit(const KeptDay& kept, const PastHit& hit) {
    // Today's day is the one on show, not an archive loaded over its report files.
    if (!raceDateText_.isNull() || RaceDate->text() != QString::fromStdString(kept.raceDate)) return false;
    for (const SearchTarget& target : SearchTargets()) {
        if (target.report != hit.report) continue;
        // The match is cut from the excerpt by hit.column, while ShowHit gets hit.lineColumn, its
        // place in the full line. The clamp matters because substr throws when the start lies past
        // the end: column 50 in a 40-character excerpt gives an empty match instead.
        const std::string match = hit.excerpt.substr(std::min(hit.column, hit.excerpt.size()), hit.length);
        ShowHit(target, hit.line, hit.lineColumn, FromCp437(match), false, false);
        raise();
        activateWindow();
        return true;
    }
    return false;
}

void TMainForm::ShowHistoryProblem() {
    const QString problem = ProgramHistory::get().problem();
    if (problem.isEmpty()) return;
    ShowOutcome(QStringLiteral("Past days and notes: %1").arg(problem));
    // The start-up's keeping of the day would only say it again.
    quietKeepFailure_ = true;
}

void TMainForm::MakeNotesPanel(QAction* toggle) {
    notesDock = new QDockWidget(QStringLiteral("Notes in This Report"), this);
    notesDock->setObjectName(QStringLiteral("NotesDock"));
    notesDock->setAccessibleName(QStringLiteral("Notes in this report"));
    notesPanel = new QTreeWidget(notesDock);
    notesPanel->setObjectName(QStringLiteral("NotesPanel"));
    notesPanel->setAccessibleName(QStringLiteral("Notes in this report"));
    notesPanel->setHeaderHidden(true);
    notesPanel->setWordWrap(true);
    notesDock->setWidget(notesPanel);
    addDockWidget(Qt::RightDockWidgetArea, notesDock);
    connect(notesDock, &QDockWidget::visibilityChanged, toggle, [this, toggle](bool) {
        // Keeps the menu's check mark right when the dock is closed by its own button. The signal
        // also fires when the dock is merely covered or the window minimized, so isHidden()
        // decides and not the argument. Setting the check mark calls setVisible with the state the
        // dock already has, so the two don't chase each other.
        if (!notesDock->isHidden() != toggle->isChecked()) toggle->setChecked(!notesDock->isHidden());
    });
    connect(notesPanel, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // Only top-level items carry a place in the report; the note lines below them do nothing.
        if (!item || item->parent()) return;
        const auto line = item->data(0, Qt::UserRole).toULongLong();
        const auto column = item->data(0, Qt::UserRole + 1).toULongLong();
        const auto length = item->data(0, Qt::UserRole + 2).toULongLong();
        viewer->goToMatch(line, column, length);
        viewer->setFocus(Qt::OtherFocusReason);
    });
    // The marks may have been set before the panel existed, so they are worked out again to fill
    // it.
    MarkNoted();
}

// Rebuilds the viewer's note marks and, if it was ever made, the panel, both from nothing. The
// panel is cleared before the early return so that it keeps no entries of an earlier report.
void TMainForm::MarkNoted() {
    if (notesPanel) notesPanel->clear();
    if (!viewer->showsReport() || noteKeeper->names().empty()) {
        viewer->setNoteMarks({});
        return;
    }
    TextScan scan(viewer->reportText());
    std::vector<TReportViewer::NoteMark> marks;
    std::vector<TextMatch> matches;
    for (const std::string& name : noteKeeper->names()) {
        matches.clear();
        scan.find(Needle(name), matches, TReportViewer::kMaxHighlights);
        if (matches.empty()) continue;
        // The first entry is the name and the rest are its notes; the joined text goes with each
        // mark of that name.
        QStringList lines{FromCp437(name)};
        for (const Note& note : noteKeeper->of(name))
            lines << QStringLiteral("%1: %2").arg(NoteDateText(note.changed), QString::fromStdString(note.text));
        const QString notes = lines.join(QLatin1Char('\n'));
        // Names are held in CP437, one byte to a character, so the byte size is also the width of
        // the mark.
        for (const TextMatch& m : matches) marks.push_back({m.line, m.column, name.size(), notes});
        // The panel: the name, where it first stands, and its notes below it.
        if (!notesPanel) continue;
        auto* top = new QTreeWidgetItem(
            notesPanel, {QStringLiteral("%1 \u2014 line %2").arg(lines.front()).arg(matches.front().line + 1)});
        top->setData(0, Qt::UserRole, static_cast<qulonglong>(matches.front().line));
        top->setData(0, Qt::UserRole + 1, static_cast<qulonglong>(matches.front().column));
        top->setData(0, Qt::UserRole + 2, static_cast<qulonglong>(name.size()));
        for (qsizetype i = 1; i < lines.size(); ++i) new QTreeWidgetItem(top, {lines[i]});
        top->setExpanded(true);
    }
    viewer->setNoteMarks(std::move(marks));
}

// Proposes a name from the selection, or from the find bar when nothing usable is selected. The
// line-break test needs the raw selection, because simplified() has already turned separators into
// spaces.
void TMainForm::AddNoteClick() {
    Note note;
    const QString selected = viewer->textCursor().selectedText().simplified();
    if (!selected.isEmpty() && !viewer->textCursor().selectedText().contains(QChar::ParagraphSeparator))
        note.name = ToCp437Lossy(selected);
    else
        note.name = ToCp437Lossy(findBar->textEdit->text().simplified());
    auto* editor = new TNoteEditor(noteKeeper, note, this);
    // Each call opens an editor of its own that goes when closed. Qt defers that deletion to the
    // event loop, so the accepted handler can still read the name field.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::accepted, this, [this, editor] {
        ShowOutcome(QStringLiteral("Note kept on \u201C%1\u201D").arg(editor->nameEdit->text().simplified()));
    });
    editor->show();
    editor->raise();
    editor->activateWindow();
    (note.name.empty() ? static_cast<QWidget*>(editor->nameEdit) : editor->textEdit)->setFocus();
}

// The dialog is made once and kept, so it is reloaded at each opening to take in notes changed
// since.
void TMainForm::NotesClick() {
    if (!notesDialog) notesDialog = new TNotesDialog(noteKeeper, this);
    notesDialog->reload();
    notesDialog->show();
    notesDialog->raise();
    notesDialog->activateWindow();
    notesDialog->list->setFocus();
}

}  // namespace morvanta
