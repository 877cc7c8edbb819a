// SPDX-License-Identifier: MIT
#include "app/NotesDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/Cp437Text.h"
#include "app/History.h"
#include "history/Database.h"
#include "history/NotesCsv.h"
#include "platform/SafeFiles.h"
#include "platform/TextLines.h"
#include "search/WatchList.h"

namespace morvanta {
namespace {

// Keeps the user's notes in the program's history database, with an editor, a list window and CSV
// export and import on top. The windows go through TNoteKeeper, which works on a NoteBook made for
// the call and turns a failure into a reason in words or an empty result. After a successful
// change it reloads its names and then emits changed, on which the list window reads the notes
// again. A failed change emits nothing, so the editor stays open and the list keeps its rows.
constexpr int kNoteRole = Qt::UserRole;

// Reads what() in the system's local encoding, so accented letters in a system message stay
// readable.
QString reasonOf(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

/// The database of the program, or why it cannot be used.
HistoryDb* usableDb(QString* why) {
    // The database belongs to ProgramHistory, so callers do not delete the pointer. They may pass
    // null for why when they want no reason.
    ProgramHistory& history = ProgramHistory::get();
    if (history.usable()) return &history.db();
    if (why) *why = QStringLiteral("the notes cannot be used: %1").arg(history.problem());
    return nullptr;
}

/// A typed name as the reports hold it, or why it cannot be one.
std::optional<std::string> nameBytes(const QString& name, QString* why) {
    // The first check that fails gives the reason. The conversion is checked first because the
    // later checks read the converted bytes.
    const auto bytes = ToCp437(name);
    QString reason;
    if (!bytes)
        reason = QStringLiteral("the name holds a character the reports cannot hold");
    else if (TidyName(*bytes).empty())
        reason = QStringLiteral("the note needs a name");
    else if (TidyName(*bytes).size() > WatchList::kMaxName)
        reason = QStringLiteral("the name is longer than %1 characters").arg(WatchList::kMaxName);
    else if (bytes->find_first_of("\r\n") != std::string::npos)
        reason = QStringLiteral("the name holds a line end");
    // Returns the bytes as converted and not the tidied name: TidyName serves here just to test
    // for emptiness and length.
    if (reason.isEmpty()) return bytes;
    if (why) *why = reason;
    return std::nullopt;
}

// Seconds since the epoch, the unit that NoteDateText takes.
std::int64_t now() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

// Shows local time in 24-hour form, with English day and month names whatever language the system
// uses.
QString NoteDateText(std::int64_t seconds) {
    return QLocale(QLocale::English)
        .toString(QDateTime::fromSecsSinceEpoch(seconds), QStringLiteral("ddd d-MMM-yyyy HH:mm"));
}

// ---- the notes ---------------------------------------------------------------------------------

TNoteKeeper::TNoteKeeper(QObject* parent) : QObject(parent) { reload(); }

// The names are cleared first, so a database that cannot be used leaves an empty set and not an
// outdated one.
void TNoteKeeper::reload() {
    names_.clear();
    if (HistoryDb* db = usableDb(nullptr)) {
        try {
            names_ = NoteBook(*db).names();
        } catch (const std::exception&) {
            // A database that fails to read marks nothing; the Notes window says why.
        }
    }
}

// An empty result can mean no notes or a failure, and the text in why tells them apart. It is not
// cleared here, so pass an empty string.
std::vector<Note> TNoteKeeper::all(QString* why) const {
    HistoryDb* db = usableDb(why);
    if (!db) return {};
    try {
        return NoteBook(*db).all();
    } catch (const std::exception& e) {
        if (why) *why = QStringLiteral("the notes cannot be read: %1").arg(reasonOf(e));
        return {};
    }
}

// A failure looks the same as a name without notes, since no reason is passed on.
std::vector<Note> TNoteKeeper::of(const std::string& name) const {
    HistoryDb* db = usableDb(nullptr);
    if (!db) return {};
    try {
        return NoteBook(*db).of(name);
    } catch (const std::exception&) {
        return {};
    }
}

bool TNoteKeeper::add(const QString& name, const QString& text, QString* why) {
    const auto bytes = nameBytes(name, why);
    // The database is asked for just when the name is good, so why keeps the reason about the
    // name.
    HistoryDb* db = bytes ? usableDb(why) : nullptr;
    if (!db) return false;
    try {
        // The name is kept in the reports' CP437 bytes, the text in UTF-8. Readers have to convert
        // each in its own way, as the editor and the list do.
        NoteBook(*db).add(*bytes, text.toStdString(), now());
    } catch (const std::exception& e) {
        if (why) *why = QStringLiteral("the note is not kept: %1").arg(reasonOf(e));
        return false;
    }
    // The names are refreshed before the signal, so a slot that looks at them finds the new state.
    reload();
    emit changed();
    return true;
}

// Works like add, but on the note with this id. Name and text are both passed on, even if just one
// was edited, and the time becomes the present one.
bool TNoteKeeper::update(std::int64_t id, const QString& name, const QString& text, QString* why) {
    const auto bytes = nameBytes(name, why);
    HistoryDb* db = bytes ? usableDb(why) : nullptr;
    if (!db) return false;
    try {
        NoteBook(*db).update(id, *bytes, text.toStdString(), now());
    } catch (const std::exception& e) {
        if (why) *why = QStringLiteral("the note is not changed: %1").arg(reasonOf(e));
        return false;
    }
    reload();
    emit changed();
    return true;
}

// Goes by the id alone, so a note can be deleted without its name passing the checks that add and
// update make.
bool TNoteKeeper::remove(std::int64_t id, QString* why) {
    HistoryDb* db = usableDb(why);
    if (!db) return false;
    try {
        NoteBook(*db).remove(id);
    } catch (const std::exception& e) {
        if (why) *why = QStringLiteral("the note is not deleted: %1").arg(reasonOf(e));
        return false;
    }
    reload();
    emit changed();
    return true;
}

// said must not be null: each way out writes to it, for success as well as failure, unlike the
// optional why of the other methods.
bool TNoteKeeper::exportCsv(const QString& file, QString* said) {
    QString why;
    const std::vector<Note> notes = all(&why);
    // The reason is tested and not the list, which is also empty when there are no notes. Without
    // this test a failed read would replace the chosen file with an export of nothing.
    if (!why.isEmpty()) {
        *said = QStringLiteral("Nothing was exported: %1").arg(why);
        return false;
    }
    try {
        // The whole text is made before the file is opened, so a failure in making it does not
        // touch the file.
        const std::string csv = NotesToCsv(notes);
        NewFile out(std::filesystem::path(file.toStdString()), NewFile::Mode::Replace, NewFile::Durable::Yes);
        out.write(csv.data(), csv.size());
        // Comes last, so an exception while writing skips it.
        out.commit();
    } catch (const std::exception& e) {
        *said = QStringLiteral("Nothing was exported: %1").arg(reasonOf(e));
        return false;
    }
    *said = QStringLiteral("%1 notes exported to %2").arg(notes.size()).arg(file);
    return true;
}

// Returns true when the whole file was read and imported. A fault partway gives false although the
// notes before it were imported, so false does not mean that nothing changed.
bool TNoteKeeper::importCsv(const QString& file, QString* said) {
    std::string csv;
    try {
        ByteFile in(std::filesystem::path(file.toStdString()), ReadOrigin::Outside);
        // Reads up to 65536 bytes at a time until a read gives 0; an empty file gives an empty
        // text.
        char buffer[65536];
        while (const std::size_t n = in.read(buffer, sizeof buffer)) csv.append(buffer, n);
    } catch (const std::exception& e) {
        *said = QStringLiteral("Nothing was imported: %1").arg(reasonOf(e));
        return false;
    }
    // A fault in the CSV comes back as read.error beside the notes read up to it, so the import
    // goes on with those.
    const CsvNotes read = NotesFromCsv(csv);
    QString why;
    HistoryDb* db = usableDb(&why);
    if (!db) {
        *said = QStringLiteral("Nothing was imported: %1").arg(why);
        return false;
    }
    std::size_t added = 0;
    try {
        added = NoteBook(*db).import(read.notes);
    } catch (const std::exception& e) {
        *said = QStringLiteral("Nothing was imported: %1").arg(reasonOf(e));
        return false;
    }
    // Runs even when no note was new. If 4 of 10 notes were there already, the text below says "6
    // of 10 notes imported".
    reload();
    emit changed();
    *said = QStringLiteral("%1 of %2 notes imported (the others were there already)").arg(added).arg(read.notes.size());
    if (!read.error.empty())
        *said += QStringLiteral("; the file is read only up to a fault: %1").arg(QString::fromStdString(read.error));
    return read.error.empty();
}

// ---- the note editor -----------------------------------------------------------------------------

TNoteEditor::TNoteEditor(TNoteKeeper* keeper, const Note& note, QWidget* parent)
    : QDialog(parent), keeper_(keeper), id_(note.id) {
    setObjectName(QStringLiteral("NoteEditor"));
    // An id of 0 stands for a note that is not stored yet; accept goes by the same rule.
    setWindowTitle(note.id ? QStringLiteral("Edit Note") : QStringLiteral("Add Note"));
    nameEdit = new QLineEdit(FromCp437(note.name), this);
    nameEdit->setObjectName(QStringLiteral("NoteName"));
    nameEdit->setAccessibleName(QStringLiteral("Note name"));
    textEdit = new QPlainTextEdit(QString::fromStdString(note.text), this);
    textEdit->setObjectName(QStringLiteral("NoteText"));
    textEdit->setAccessibleName(QStringLiteral("Note text"));
    // Tab moves on to the buttons instead of typing a tab into the note, so the dialog can be
    // worked from the keyboard.
    textEdit->setTabChangesFocus(true);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("NoteProblem"));
    problem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(nameEdit);
    auto* textLabel = new QLabel(QStringLiteral("N&ote:"), this);
    textLabel->setBuddy(textEdit);
    form->addRow(nameLabel, nameEdit);
    form->addRow(textLabel, textEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TNoteEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(480, 260);
}

// Takes the place of QDialog's accept, so OK closes the dialog after the keeper has stored the
// note and not before.
void TNoteEditor::accept() {
    QString why;
    const bool done = id_ ? keeper_->update(id_, nameEdit->text(), textEdit->toPlainText(), &why)
                          : keeper_->add(nameEdit->text(), textEdit->toPlainText(), &why);
    if (!done) {
        // The dialog stays with what was typed, so nothing is lost.
        problem->setText(QStringLiteral("Not kept: %1").arg(why));
        return;
    }
    // Named with its class: a plain accept() would call this method again without end.
    QDialog::accept();
}

// ---- the notes' list -------------------------------------------------------------------------

TNotesDialog::TNotesDialog(TNoteKeeper* keeper, QWidget* parent) : QDialog(parent), keeper_(keeper) {
    setObjectName(QStringLiteral("NotesDialog"));
    setWindowTitle(QStringLiteral("Notes"));
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("NotesList"));
    list->setAccessibleName(QStringLiteral("Notes"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Changed"), QStringLiteral("Note")});
    // The note's text takes the width that is left, while reload fits the other two columns to
    // their contents.
    list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("NotesNote"));
    note->setWordWrap(true);
    auto* edit = new QPushButton(QStringLiteral("&Edit\u2026"), this);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), this);
    auto* out = new QPushButton(QStringLiteral("E&xport CSV\u2026"), this);
    auto* in = new QPushButton(QStringLiteral("&Import CSV\u2026"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    edit->setObjectName(QStringLiteral("NotesEdit"));
    remove->setObjectName(QStringLiteral("NotesDelete"));
    out->setObjectName(QStringLiteral("NotesExport"));
    in->setObjectName(QStringLiteral("NotesImport"));
    // Buttons in a dialog are auto-default, so Enter in the list could press one of them. With
    // this off, Enter is left to the list, whose activated item opens the editor.
    for (QPushButton* b : {edit, remove, out, in, close}) b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(remove);
    row->addStretch(1);
    row->addWidget(out);
    row->addWidget(in);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addWidget(note);
    layout->addLayout(row);
    connect(edit, &QPushButton::clicked, this, &TNotesDialog::editSelected);
    connect(list, &QTreeWidget::itemActivated, this, &TNotesDialog::editSelected);
    connect(remove, &QPushButton::clicked, this, &TNotesDialog::deleteSelected);
    connect(out, &QPushButton::clicked, this, &TNotesDialog::exportCsv);
    connect(in, &QPushButton::clicked, this, &TNotesDialog::importCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // The constructor leaves the list empty; reload fills it. Through this signal, changes made
    // outside this window appear here too.
    connect(keeper_, &TNoteKeeper::changed, this, &TNotesDialog::reload);
    resize(760, 420);
}

void TNotesDialog::reload() {
    QString why;
    // notes_ and the rows have to be replaced together, because each row carries an index into
    // notes_.
    notes_ = keeper_->all(&why);
    // Read before clear, which forgets the current row; it is -1 when there was none.
    const int current = list->currentIndex().row();
    list->clear();
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        const Note& n = notes_[i];
        QString text = QString::fromStdString(n.text);
        // The list as parent adds the row to it. simplified turns line breaks and runs of spaces
        // into single spaces, so a long note fits one row; the tooltip keeps the full text.
        auto* item = new QTreeWidgetItem(list, {FromCp437(n.name), NoteDateText(n.changed), text.simplified()});
        item->setToolTip(2, text);
        // editSelected and deleteSelected read this index back to find the note. It holds until
        // the next reload.
        item->setData(0, kNoteRole, static_cast<int>(i));
    }
    // Keeps the user's place: when row 4 of rows 0 to 4 is deleted, row 3 becomes current, and -1
    // becomes 0. An empty list is left out, since clamp needs an upper bound that is not below the
    // lower one.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(std::clamp(current, 0, list->topLevelItemCount() - 1)));
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    // A failed read also leaves notes_ empty, so the reason is looked at before the text for no
    // notes is chosen.
    if (!why.isEmpty())
        note->setText(QStringLiteral("The notes cannot be shown: %1").arg(why));
    else
        note->setText(notes_.empty() ? QStringLiteral("No note yet: Find, Add Note (Ctrl+N) keeps one.")
                                     : QStringLiteral("%1 notes").arg(notes_.size()));
}

void TNotesDialog::editSelected() {
    const QTreeWidgetItem* item = list->currentItem();
    if (!item) return;
    const int i = item->data(0, kNoteRole).toInt();
    if (i < 0 || i >= static_cast<int>(notes_.size())) return;
    // A successful edit makes reload replace notes_ while the editor is still open. That does no
    // harm, as the editor took the id and the texts from the note at its start and does not use
    // the reference later.
    TNoteEditor editor(keeper_, notes_[static_cast<std::size_t>(i)], this);
    editor.exec();
}

// Deletes at once, without a question, so a caller that wants one has to ask before.
void TNotesDialog::deleteSelected() {
    const QTreeWidgetItem* item = list->currentItem();
    if (!item) return;
    const int i = item->data(0, kNoteRole).toInt();
    if (i < 0 || i >= static_cast<int>(notes_.size())) return;
    QString why;
    // After a success the changed signal has already rebuilt the rows and the count, so just a
    // failure writes a text here.
    if (!keeper_->remove(notes_[static_cast<std::size_t>(i)].id, &why))
        note->setText(QStringLiteral("Not deleted: %1").arg(why));
}

QString TNotesDialog::askFile(bool save) {
    // When askFile_ is set, it answers in place of the file dialogs. In both cases an empty result
    // means that no file was chosen.
    if (askFile_) return askFile_(save);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter = QStringLiteral("CSV files (*.csv);;All files (*)");
    return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Export Notes"),
                                               folder + QStringLiteral("/Notes.csv"), filter)
                : QFileDialog::getOpenFileName(this, QStringLiteral("Import Notes"), folder, filter);
}

void TNotesDialog::exportCsv() {
    const QString file = askFile(true);
    if (file.isEmpty()) return;
    QString said;
    // The returned bool is not needed, as said holds the text to show for either outcome.
    keeper_->exportCsv(file, &said);
    note->setText(said);
}

void TNotesDialog::importCsv() {
    const QString file = askFile(false);
    if (file.isEmpty()) return;
    QString said;
    keeper_->importCsv(file, &said);
    // Set after the import, because the changed signal makes reload write the number of notes into
    // the same label, which would otherwise cover this result.
    note->setText(said);
}

}  // namespace morvanta
