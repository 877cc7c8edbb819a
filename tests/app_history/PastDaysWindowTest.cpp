// SPDX-License-Identifier: MIT
// Three days opened one after the other are kept; Find in Past Days finds what only the first
// held, names its race date, and opens it at the line in a past-day window while the day on
// show stays as it was. Watched Today names each name's notes and its last day among them, and
// opens that day.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <memory>

#include "app/History.h"
#include "app/MainForm.h"
#include "app/PastDays.h"
#include "app/NotesDialog.h"
#include "app/ReportViewer.h"
#include "app/WatchDialog.h"
#include "history/Database.h"
#include "history/KeptDays.h"
#include "history/Notes.h"
#include "intake/RaceDate.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {

class PastDaysWindowTest : public QObject {
    Q_OBJECT

    // A day of three reports; `only` stands in the second report's fourth race line.
    static std::string dayText(const std::string& only) {
        std::string text;
        for (const char* name : {"A01Aqu", "E01Aqu", "X01Bel"}) {
            text += std::string("\x0C") + "  Daily Report @" + name + " page 1\r\n";
            text += "  Race 1    Aqueduct   6.0f Dirt                    ID: 1001\r\n";
            for (int i = 0; i < 4; ++i) text += "  12  Silver Tide       (J. Velasquez)  3-1\r\n";
            if (std::string(name) == "E01Aqu") text += "  7   " + only + "       (M. Franco)  9-2\r\n";
        }
        return text;
    }
    static void writeDay(const std::filesystem::path& path, const std::string& text, std::uint16_t dayNumber) {
        std::ofstream out(path, std::ios::binary);
        out << test::dataFile(text, dayNumber);
    }

private slots:
    void findsWhatOnlyTheFirstDayHeldAndOpensIt() {
        test::TempWorkingFolder day;
        test::TempDir elsewhere("past-days");
        writeDay(day / "Data/Morvanta.DAT", dayText("Quartermaster"), 16852);  // Sat 18-Jan-2020
        writeDay(elsewhere.path() / "second.DAT", dayText("Lamplighter"), 16859);
        writeDay(elsewhere.path() / "third.DAT", dayText("Nightjar"), 16866);

        // The worker is held until all three days are listed, so each next day file is renamed
        // over the data file's name before the worker comes to the day before it.
        ProgramHistory& history = ProgramHistory::get();
        std::promise<void> release;
        history.run([held = release.get_future().share()](HistoryDb&) { held.wait(); });
        auto releaseWorker = qScopeGuard([&release] { release.set_value(); });
        auto w = std::make_unique<TMainForm>(day.folder());
        w->show();
        QVERIFY(w->OpenDayFile(elsewhere.path() / "second.DAT"));
        QVERIFY(w->OpenDayFile(elsewhere.path() / "third.DAT"));
        releaseWorker.dismiss();
        release.set_value();
        history.waitIdle();
        QVERIFY2(history.usable(), qPrintable(history.problem()));
        QCOMPARE(history.days().list().size(), std::size_t{3});
        // Kept in the data folder, nothing of it in the working folder.
        QVERIFY(std::filesystem::exists(history.databaseFile()));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(day.root()))
            QVERIFY2(entry.path().filename().string().find("sqlite") == std::string::npos, entry.path().c_str());

        auto* raceDate = w->findChild<QLabel*>(QStringLiteral("RaceDate"));
        QVERIFY(raceDate);
        const QString todayDate = raceDate->text();
        auto* mainViewer = w->findChild<TReportViewer*>();
        QVERIFY(mainViewer);
        const std::string todayText = mainViewer->reportText();

        auto* menu = w->findChild<QAction*>(QStringLiteral("FindInPastDaysMenu"));
        QVERIFY(menu);
        QCOMPARE(menu->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
        menu->trigger();
        auto* find = w->findChild<TPastFindDialog*>();
        QVERIFY(find && find->isVisible());
        find->textEdit->setText(QStringLiteral("QUARTERMASTER"));
        find->search();
        QTRY_VERIFY_WITH_TIMEOUT(!find->searching(), 10000);
        QCOMPARE(find->hits->topLevelItemCount(), 1);
        QTreeWidgetItem* hit = find->hits->topLevelItem(0)->child(0);
        QVERIFY(hit);
        QVERIFY2(hit->text(0).startsWith(QStringLiteral("Sat 18-Jan-2020 \u00B7 E01Aqu \u00B7 Race 1 \u00B7 line 7: ")),
                 qPrintable(hit->text(0)));

        emit find->hits->itemActivated(hit, 0);
        auto* past = w->findChild<TPastDayWindow*>();
        QVERIFY(past && past->isVisible());
        QVERIFY(past->windowTitle().contains(QStringLiteral("Sat 18-Jan-2020")));
        QCOMPARE(past->shownReport(), QStringLiteral("E01Aqu"));
        QVERIFY2(past->currentLine().contains(QStringLiteral("Quartermaster")), qPrintable(past->currentLine()));
        QCOMPARE(past->viewer->textCursor().selectedText(), QStringLiteral("Quartermaster"));
        // Today's day as it was.
        QCOMPARE(raceDate->text(), todayDate);
        QCOMPARE(mainViewer->reportText(), todayText);
        QVERIFY(day.exists("E01Aqu"));

        // The same words again find the newest days first; the one on show among them.
        find->textEdit->setText(QStringLiteral("silver tide"));
        find->search();
        QTRY_VERIFY_WITH_TIMEOUT(!find->searching(), 10000);
        QCOMPARE(find->hits->topLevelItemCount(), 3);
        QVERIFY(find->hits->topLevelItem(0)->text(0).startsWith(QStringLiteral("Sat 01-Feb-2020")));

        // A hit of the day on show opens in the main window, at its line; no past-day window.
        find->textEdit->setText(QStringLiteral("nightjar"));
        find->search();
        QTRY_VERIFY_WITH_TIMEOUT(!find->searching(), 10000);
        QCOMPARE(find->hits->topLevelItemCount(), 1);
        QVERIFY(find->hits->topLevelItem(0)->text(0).startsWith(raceDate->text()));
        emit find->hits->itemActivated(find->hits->topLevelItem(0)->child(0), 0);
        QCOMPARE(w->findChildren<TPastDayWindow*>().size(), 1);
        QCOMPARE(w->day().shownFile().filename().string(), std::string("E01Aqu"));
        QCOMPARE(mainViewer->textCursor().selectedText(), QStringLiteral("Nightjar"));
        QCOMPARE(mainViewer->textCursor().blockNumber(), 6);
        QVERIFY(w->close());
    }

    // Watched Today shows each name's notes and where it stood last in the other kept days
    // (the day on show passed over); a name only today's day holds has no such row.
    void watchedTodayShowsNotesAndTheLastDayOfEachName() {
        test::TempWorkingFolder day;
        test::TempDir elsewhere("past-watched");
        writeDay(day / "Data/Morvanta.DAT", dayText("Wexford Lass"), 17000);
        writeDay(elsewhere.path() / "second.DAT", dayText("Harrow Gale"), 17007);
        writeDay(elsewhere.path() / "third.DAT", dayText("Dunmore Rook"), 17014);
        const QString first = QString::fromStdString(DayToDateText(17000));
        const QString second = QString::fromStdString(DayToDateText(17007));
        ProgramHistory& history = ProgramHistory::get();
        QVERIFY2(history.usable(), qPrintable(history.problem()));
        // The data folder outlives the test: these days, the note and the names go with it, so
        // that the other tests meet the days they keep alone.
        const auto forget = [&history] {
            history.waitIdle();
            for (const KeptDay& kept : history.days().list())
                if (kept.dayNumber >= 17000 && kept.dayNumber <= 17014) history.days().remove(kept.id);
            NoteBook book(history.db());
            for (const Note& note : book.of("Wexford Lass")) book.remove(note.id);
            SaveWatchNames(history.db(), {});
        };
        forget();
        const std::unique_ptr<void, std::function<void(void*)>> atTheEnd(this, [&forget](void*) { forget(); });
        SaveWatchNames(history.db(), {"Silver Tide", "Wexford Lass", "Dunmore Rook"});
        NoteBook(history.db()).add("Wexford Lass", "blocked in the stretch", 1700000000);

        // Each day kept before the next replaces its data file.
        auto w = std::make_unique<TMainForm>(day.folder());
        w->show();
        history.waitIdle();
        QVERIFY(w->OpenDayFile(elsewhere.path() / "second.DAT"));
        history.waitIdle();
        QVERIFY(w->OpenDayFile(elsewhere.path() / "third.DAT"));
        history.waitIdle();
        auto* watch = w->findChild<QAction*>(QStringLiteral("FindMenuWatch"));
        QVERIFY(watch);
        watch->trigger();
        auto* panel = w->findChild<TWatchDialog*>();
        QVERIFY(panel && panel->isVisible());
        const auto rows = [panel](int n) {
            QStringList texts;
            if (QTreeWidgetItem* item = panel->tree->topLevelItem(n))
                for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
            return texts;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rows(0).filter(QStringLiteral("Last seen")).size() == 1 &&
                                     panel->note->text().contains(QStringLiteral("appear in today")),
                                 10000);
        QCOMPARE(rows(0).filter(QStringLiteral("Last seen")),
                 QStringList{QStringLiteral("Last seen %1 \u00B7 A01Aqu \u00B7 Race 1").arg(second)});
        // Not in today's reports: its note, then its last day.
        QCOMPARE(rows(1), QStringList({QStringLiteral("Note, %1: blocked in the stretch").arg(NoteDateText(1700000000)),
                                       QStringLiteral("Last seen %1 \u00B7 E01Aqu \u00B7 Race 1").arg(first)}));
        // Only in today's reports: those alone.
        QCOMPARE(rows(2).size(), 1);
        QVERIFY2(rows(2)[0].startsWith(QStringLiteral("E01Aqu \u00B7 Race 1")), qPrintable(rows(2)[0]));

        // The last day chosen opens in a past-day window at the name; today's day stays on show.
        const std::string todayText = w->findChild<TReportViewer*>()->reportText();
        emit panel->tree->itemActivated(panel->tree->topLevelItem(1)->child(1), 0);
        auto* past = w->findChild<TPastDayWindow*>();
        QVERIFY(past && past->isVisible());
        QVERIFY(past->windowTitle().contains(first));
        QCOMPARE(past->shownReport(), QStringLiteral("E01Aqu"));
        QCOMPARE(past->viewer->textCursor().selectedText(), QStringLiteral("Wexford Lass"));
        QCOMPARE(w->findChild<TReportViewer*>()->reportText(), todayText);
        QVERIFY(w->close());
    }
};

}  // namespace morvanta

// A home of this run's own, removed at the end: the kept days, the database and the settings of
// one run are not there for the next.
int main(int argc, char** argv) {
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    morvanta::PastDaysWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "PastDaysWindowTest.moc"
