// SPDX-License-Identifier: MIT
// Notes through the windows, on a database found damaged at the start-up: Add Note takes the viewer's selection and keeps the note in the
// database file of the data folder; the Notes window lists, edits and deletes them, and its CSV
// comes back as it went out, quotes, commas and line breaks in the notes included.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "app/History.h"
#include "app/MainForm.h"
#include "app/NotesDialog.h"
#include "app/ReportViewer.h"
#include "history/Database.h"
#include "history/KeptDays.h"
#include "history/Notes.h"
#include "platform/IoError.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {

class NotesWindowTest : public QObject {
    Q_OBJECT

    static std::string dayText() {
        std::string text;
        for (const char* name : {"A01Aqu", "E01Aqu"}) {
            text += std::string("\x0C") + "  Daily Report @" + name + " page 1\r\n";
            text += "  Race 1    Aqueduct   6.0f Dirt                    ID: 1001\r\n";
            text += "  12  Silver Tide       (J. Velasquez)  3-1\r\n";
            text += "  7   Quartermaster     (M. Franco)  9-2\r\n";
        }
        return text;
    }

    // The notes as another connection reads them from the file itself.
    static std::vector<Note> notesInFile() {
        HistoryDb db(ProgramHistory::get().databaseFile());
        return NoteBook(db).all();
    }

    // The viewer's selection: `length` characters at `column` of `line`.
    static void select(TReportViewer* viewer, int line, int column, int length) {
        QTextCursor cursor(viewer->document()->findBlockByNumber(line));
        cursor.setPosition(cursor.position() + column);
        cursor.setPosition(cursor.position() + length, QTextCursor::KeepAnchor);
        viewer->setTextCursor(cursor);
    }

    // The modal editor the Notes window opens, answered by `answer` once it is up.
    static void whenEditorOpens(std::function<void(TNoteEditor*)> answer) {
        QTimer::singleShot(0, [answer] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* editor = qobject_cast<TNoteEditor*>(top); editor && editor->isVisible())
                    return answer(editor);
            QFAIL("no note editor");
        });
    }

    std::unique_ptr<test::TempWorkingFolder> day_;
    std::unique_ptr<TMainForm> window_;

private slots:
    void initTestCase() {
        // The run starts with a damaged database and so without notes: the start-up says so
        // once, sets it aside and begins a new one.
        ProgramHistory& history = ProgramHistory::get();
        std::filesystem::create_directories(history.folder());
        std::ofstream(history.databaseFile(), std::ios::binary) << std::string(8192, 'x');
        day_ = std::make_unique<test::TempWorkingFolder>();
        std::ofstream(*day_ / "Data/Morvanta.DAT", std::ios::binary) << test::dataFile(dayText(), 16852);
        window_ = std::make_unique<TMainForm>(day_->folder());
        window_->show();
        QVERIFY2(history.usable(), qPrintable(history.problem()));
        auto* outcome = window_->findChild<QLabel*>(QStringLiteral("OutcomeLabel"));
        QVERIFY(outcome);
        QVERIFY2(outcome->text().startsWith(QStringLiteral("Past days and notes: ")) &&
                     outcome->text().contains(QStringLiteral("was damaged")),
                 qPrintable(outcome->text()));
        QVERIFY(std::filesystem::exists(history.databaseFile().string() + ".damaged"));
        // The start-up's keeping of the day says it no more, and keeps the day.
        history.waitIdle();
        QCoreApplication::processEvents();
        QVERIFY2(outcome->text().contains(QStringLiteral("was damaged")), qPrintable(outcome->text()));
        QCOMPARE(history.days().list().size(), std::size_t{1});
    }
    void cleanupTestCase() {
        if (window_) window_->close();
        window_.reset();
        ProgramHistory::get().finish();
    }

    // The name comes from the selection, else the find text; a note without a name is refused
    // with the dialog kept open, so nothing typed is lost.
    void addNoteFromTheSelection() {
        auto* add = window_->findChild<QAction*>(QStringLiteral("AddNoteMenu"));
        QVERIFY(add);
        QCOMPARE(add->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        auto* viewer = window_->findChild<TReportViewer*>();
        QVERIFY(viewer->showsReport());
        select(viewer, 2, 6, 11);
        QCOMPARE(viewer->textCursor().selectedText(), QStringLiteral("Silver Tide"));

        add->trigger();
        auto* editor = window_->findChild<TNoteEditor*>();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->nameEdit->text(), QStringLiteral("Silver Tide"));
        const QString text = QStringLiteral("Blocked in the stretch, \"bet next time\"\nclosing fast, 3rd");
        editor->textEdit->setPlainText(text);
        editor->okButton->click();
        QTRY_VERIFY(!window_->findChild<TNoteEditor*>());

        const std::vector<Note> kept = notesInFile();
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(kept[0].name, std::string("Silver Tide"));
        QCOMPARE(QString::fromStdString(kept[0].text), text);
        QVERIFY(std::abs(kept[0].created - QDateTime::currentSecsSinceEpoch()) < 60);
        // Nothing of it in the working folder.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(day_->root()))
            QVERIFY2(entry.path().filename().string().find("sqlite") == std::string::npos, entry.path().c_str());

        // Nothing selected, nothing in the find text: the name is asked for.
        viewer->moveCursor(QTextCursor::Start);
        add->trigger();
        editor = window_->findChild<TNoteEditor*>();
        QVERIFY(editor);
        QCOMPARE(editor->nameEdit->text(), QString());
        editor->textEdit->setPlainText(QStringLiteral("typed and kept"));
        editor->okButton->click();
        QVERIFY(editor->isVisible());
        QVERIFY2(editor->problem->text().contains(QStringLiteral("needs a name")), qPrintable(editor->problem->text()));
        QCOMPARE(editor->textEdit->toPlainText(), QStringLiteral("typed and kept"));
        editor->nameEdit->setText(QStringLiteral("  quartermaster "));
        editor->okButton->click();
        QTRY_VERIFY(!window_->findChild<TNoteEditor*>());
        QCOMPARE(notesInFile().size(), std::size_t{2});
    }

    // The Notes window lists every note by name; an edit and a delete reach the file.
    void notesWindowListsEditsAndDeletes() {
        auto* menu = window_->findChild<QAction*>(QStringLiteral("NotesMenu"));
        QVERIFY(menu);
        menu->trigger();
        auto* notes = window_->findChild<TNotesDialog*>();
        QVERIFY(notes && notes->isVisible());
        QCOMPARE(notes->list->topLevelItemCount(), 2);
        QCOMPARE(notes->list->topLevelItem(0)->text(0), QStringLiteral("quartermaster"));
        QCOMPARE(notes->list->topLevelItem(1)->text(0), QStringLiteral("Silver Tide"));
        QVERIFY(notes->list->topLevelItem(1)->text(2).startsWith(QStringLiteral("Blocked in the stretch")));

        notes->list->setCurrentItem(notes->list->topLevelItem(0));
        whenEditorOpens([](TNoteEditor* editor) {
            QCOMPARE(editor->textEdit->toPlainText(), QStringLiteral("typed and kept"));
            editor->nameEdit->setText(QStringLiteral("Quartermaster"));
            editor->textEdit->setPlainText(QStringLiteral("likes the mud"));
            editor->okButton->click();
        });
        notes->editSelected();
        std::vector<Note> kept = notesInFile();
        QCOMPARE(kept.size(), std::size_t{2});
        QCOMPARE(kept[0].name, std::string("Quartermaster"));
        QCOMPARE(kept[0].text, std::string("likes the mud"));
        QCOMPARE(notes->list->topLevelItem(0)->text(2), QStringLiteral("likes the mud"));

        notes->list->setCurrentItem(notes->list->topLevelItem(0));
        notes->deleteSelected();
        kept = notesInFile();
        QCOMPARE(kept.size(), std::size_t{1});
        QCOMPARE(kept[0].name, std::string("Silver Tide"));
        QCOMPARE(notes->list->topLevelItemCount(), 1);
    }

    // Out to CSV and back: after the notes are gone, an import brings back each as it was; a
    // second import adds nothing; a file that is not there is said and changes nothing.
    void csvOutAndBack() {
        auto* notes = window_->findChild<TNotesDialog*>();
        QVERIFY(notes);
        test::TempDir folder("notes-csv");
        const QString file = QString::fromStdString((folder.path() / "notes.csv").string());
        const std::vector<Note> before = notesInFile();
        notes->setFileAsker([&](bool) { return file; });
        notes->exportCsv();
        QVERIFY2(notes->note->text().startsWith(QStringLiteral("1 notes exported")), qPrintable(notes->note->text()));
        std::ifstream in(file.toStdString(), std::ios::binary);
        const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY2(csv.find("\"Blocked in the stretch, \"\"bet next time\"\"\nclosing fast, 3rd\"") != std::string::npos,
                 csv.c_str());

        notes->list->setCurrentItem(notes->list->topLevelItem(0));
        notes->deleteSelected();
        QCOMPARE(notesInFile().size(), std::size_t{0});

        notes->importCsv();
        QVERIFY2(notes->note->text().startsWith(QStringLiteral("1 of 1 notes imported")),
                 qPrintable(notes->note->text()));
        std::vector<Note> after = notesInFile();
        QCOMPARE(after.size(), std::size_t{1});
        QCOMPARE(after[0].name, before[0].name);
        QCOMPARE(after[0].text, before[0].text);
        QCOMPARE(after[0].created, before[0].created);
        QCOMPARE(notes->list->topLevelItemCount(), 1);

        notes->importCsv();
        QVERIFY2(notes->note->text().startsWith(QStringLiteral("0 of 1 notes imported")),
                 qPrintable(notes->note->text()));
        QCOMPARE(notesInFile().size(), std::size_t{1});

        notes->setFileAsker([&](bool) { return QString::fromStdString((folder.path() / "gone.csv").string()); });
        notes->importCsv();
        QVERIFY2(notes->note->text().startsWith(QStringLiteral("Nothing was imported")),
                 qPrintable(notes->note->text()));
        QCOMPARE(notesInFile().size(), std::size_t{1});
    }

    // Every place of a name with notes is marked in the viewer, its notes shown on hover; a
    // note added or deleted marks or unmarks its name at once.
    void notedNamesAreMarkedWithTheirNotesOnHover() {
        auto* viewer = window_->findChild<TReportViewer*>();
        auto* keeper = window_->findChild<TNoteKeeper*>();
        QVERIFY(viewer && keeper);
        QVERIFY(viewer->notesAt(2, 6).contains(QStringLiteral("Blocked in the stretch")));
        QVERIFY(viewer->notesAt(2, 16).startsWith(QStringLiteral("Silver Tide\n")));
        QVERIFY(viewer->notesAt(2, 5).isEmpty());
        QVERIFY(viewer->notesAt(2, 17).isEmpty());
        QVERIFY(viewer->notesAt(3, 6).isEmpty());
        const auto marked = [&](int line, int column) {
            for (const QTextEdit::ExtraSelection& s : viewer->extraSelections())
                if (s.cursor.block().blockNumber() == line &&
                    s.cursor.selectionStart() - s.cursor.block().position() == column &&
                    s.format.underlineStyle() == QTextCharFormat::DotLine)
                    return true;
            return false;
        };
        QVERIFY(marked(2, 6));
        // Beside the report when asked for: the name, its first line, its notes; Enter goes there.
        auto* panelMenu = window_->findChild<QAction*>(QStringLiteral("NotesPanelMenu"));
        QVERIFY(panelMenu);
        panelMenu->trigger();
        auto* panel = window_->findChild<QTreeWidget*>(QStringLiteral("NotesPanel"));
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->topLevelItemCount(), 1);
        QCOMPARE(panel->topLevelItem(0)->text(0), QStringLiteral("Silver Tide \u2014 line 3"));
        QVERIFY(panel->topLevelItem(0)->child(0)->text(0).contains(QStringLiteral("Blocked in the stretch")));
        viewer->moveCursor(QTextCursor::End);
        emit panel->itemActivated(panel->topLevelItem(0), 0);
        QCOMPARE(viewer->textCursor().selectedText(), QStringLiteral("Silver Tide"));
        QCOMPARE(viewer->textCursor().blockNumber(), 2);

        // The mouse resting on the name shows its notes.
        const QTextCursor at = [&] {
            QTextCursor c(viewer->document()->findBlockByNumber(2));
            c.setPosition(c.position() + 8);
            return c;
        }();
        const QPoint point = viewer->cursorRect(at).center();
        QHelpEvent hover(QEvent::ToolTip, point, viewer->viewport()->mapToGlobal(point));
        QApplication::sendEvent(viewer->viewport(), &hover);
        QTRY_VERIFY(QToolTip::text().contains(QStringLiteral("Blocked in the stretch")));

        QString why;
        QVERIFY2(keeper->add(QStringLiteral("QUARTERMASTER"), QStringLiteral("likes the mud"), &why), qPrintable(why));
        QVERIFY(viewer->notesAt(3, 6).contains(QStringLiteral("likes the mud")));
        QVERIFY(marked(3, 6));
        QCOMPARE(panel->topLevelItemCount(), 2);
        const std::vector<Note> notes = notesInFile();
        for (const Note& n : notes)
            if (n.text == "likes the mud") QVERIFY(keeper->remove(n.id));
        QVERIFY(viewer->notesAt(3, 6).isEmpty());
        QVERIFY(!marked(3, 6));
        QCOMPARE(panel->topLevelItemCount(), 1);
    }

    // The window's writes wait for the program's own worker while it writes, and fail at once
    // with another program's write lock: a note is never lost to the one, and the window never
    // hangs on the other.
    void theWindowWaitsForItsWorkerNotForAnotherProgram() {
        test::TempDir dir("notes-wait");
        ProgramHistory history(dir.path());
        QVERIFY2(history.usable(), qPrintable(history.problem()));
        using Clock = std::chrono::steady_clock;
        std::promise<void> holding;
        history.run([&holding](HistoryDb& db) {
            Transaction t(db, "hold the database");
            db.exec("INSERT INTO meta VALUES('held', '1')", "hold the database");
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            t.commit();
        });
        holding.get_future().wait();
        auto start = Clock::now();
        NoteBook(history.db()).add("Silver Tide", "waited for the worker", 1);
        QVERIFY(Clock::now() - start >= std::chrono::milliseconds(150));
        history.waitIdle();

        HistoryDb other(history.databaseFile());
        Transaction held(other, "hold the database");
        other.exec("DELETE FROM meta WHERE key = 'held'", "hold the database");
        start = Clock::now();
        bool refused = false;
        try {
            NoteBook(history.db()).add("Silver Tide", "not past another program", 2);
        } catch (const IoError&) {
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(Clock::now() - start < std::chrono::milliseconds(150));
        QCOMPARE(NoteBook(history.db()).all().size(), std::size_t{1});
        history.finish();
    }
};

}  // namespace morvanta

// A home of this run's own, removed at the end: the kept days, the database and the settings of
// one run are not there for the next.
int main(int argc, char** argv) {
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    morvanta::NotesWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "NotesWindowTest.moc"
