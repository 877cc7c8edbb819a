// SPDX-License-Identifier: MIT
// The notes a user keeps on names, as the windows keep them: the database's notes with a signal
// when they change, Find, Add Note, and Find, Notes (list, edit, delete, CSV out and in).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QObject>
#include <QString>

#include "history/Notes.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace morvanta {

/// The notes in the database; every change through it is signalled. Without a usable database
/// each call says why in `why` and changes nothing.
class TNoteKeeper : public QObject {
    Q_OBJECT

public:
    explicit TNoteKeeper(QObject* parent = nullptr);

    /// Every name with a note (code page 437), read once and after each change.
    const std::vector<std::string>& names() const noexcept { return names_; }
    std::vector<Note> all(QString* why = nullptr) const;
    std::vector<Note> of(const std::string& name) const;

    /// `name` and `text` as typed; false with the reason in `why`.
    bool add(const QString& name, const QString& text, QString* why = nullptr);
    bool update(std::int64_t id, const QString& name, const QString& text, QString* why = nullptr);
    bool remove(std::int64_t id, QString* why = nullptr);

    /// Every note to `file` as CSV; an outcome for the status line in `said`.
    bool exportCsv(const QString& file, QString* said);
    /// The notes of a CSV file added (those there already are skipped).
    bool importCsv(const QString& file, QString* said);

signals:
    void changed();

private:
    void reload();
    std::vector<std::string> names_;
};

/// A name and a note: Add Note (empty `note.id`) or an edit of a note.
class TNoteEditor : public QDialog {
    Q_OBJECT

public:
    TNoteEditor(TNoteKeeper* keeper, const Note& note, QWidget* parent = nullptr);

    QLineEdit* nameEdit = nullptr;
    QPlainTextEdit* textEdit = nullptr;
    QLabel* problem = nullptr;
    QPushButton* okButton = nullptr;

    void accept() override;

private:
    TNoteKeeper* keeper_;
    std::int64_t id_;
};

/// Every note, by name: edit, delete, CSV out and in.
class TNotesDialog : public QDialog {
    Q_OBJECT

public:
    explicit TNotesDialog(TNoteKeeper* keeper, QWidget* parent = nullptr);

    /// Asked for the CSV file to write (true) or read (false); empty cancels. Unset: the file
    /// dialog. Window tests give scripted answers.
    using FileAsker = std::function<QString(bool save)>;
    void setFileAsker(FileAsker asker) { askFile_ = std::move(asker); }

    void reload();
    /// The selected note, edited in the note editor.
    void editSelected();
    void deleteSelected();
    void exportCsv();
    void importCsv();

    QTreeWidget* list = nullptr;
    QLabel* note = nullptr;

private:
    QString askFile(bool save);
    TNoteKeeper* keeper_;
    FileAsker askFile_;
    std::vector<Note> notes_;
};

/// A note's date as the lists show it: local "Sat 18-Jan-2020 14:05".
QString NoteDateText(std::int64_t seconds);

}  // namespace morvanta
