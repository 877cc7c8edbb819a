// SPDX-License-Identifier: MIT
// Open Day File through the real file dialog: a day file whose name is no UTF-8 ("Jour-é.dat" in
// Latin-1), which Qt's own list leaves out, is offered below the list and opened by its bytes.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/DayFileDialog.h"
#include "app/MainForm.h"
#include "app/Settings.h"
#include "intake/RaceDate.h"
#include "resources/EmbeddedTexts.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {

// Runs the main window's day file command against a real modal file dialog, with the answers given
// by a timer callback. A small report text per horse is packed into data files with different day
// numbers, so the horse and the race date on show both tell which file was taken. The one test
// first checks the folder scan alone, then opens the file through the dialog and compares the
// working folder, the window and the settings with what was chosen.
class DayFileDialogTest : public QObject {
    Q_OBJECT

    static std::string dayText(const char* horse) {
        // Two pages, A01Aqu and E01Aqu, each opened by a form feed and holding the same horse, so
        // a search of either report finds the name given.
        std::string text;
        for (const char* name : {"A01Aqu", "E01Aqu"}) {
            text += std::string("\x0C") + "  Daily Report @" + name + " page 1\r\n";
            text += "  Race 1    Aqueduct   6.0f Dirt                    ID: 1001\r\n";
            text += std::string("  12  ") + horse + "       (J. Velasquez)  3-1\r\n";
        }
        return text;
    }
    static std::string bytesOf(const std::filesystem::path& path) {
        // Read unformatted, so line ends and zero bytes count in the comparison; a file that
        // cannot be opened gives an empty string.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private slots:
    void aDayFileNamedInNoUtf8IsOfferedAndOpened() {
        test::TempWorkingFolder day;
        day.write("Data/Morvanta.DAT", test::dataFile(dayText("Silver Tide"), 16852));  // Sat 18-Jan-2020
        test::TempDir downloads("day-files");
        const std::filesystem::path latin1 = downloads.path() / "Jour-\xe9.dat";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything lists or reads it.
        std::ofstream(latin1, std::ios::binary) << test::dataFile(dayText("Nightjar"), 16859);
        std::ofstream(downloads.path() / "plain.dat", std::ios::binary)
            << test::dataFile(dayText("Lamplighter"), 16866);
        // A folder with such a name must not be counted: with it the scan would give two paths
        // instead of one.
        std::filesystem::create_directory(downloads.path() / "folder-\xe8");
        AppSettings().setValue(QStringLiteral("DayFile/folder"), QFile::decodeName(downloads.path().c_str()));
        // Only the one regular file of such a name.
        QCOMPARE(FilesNamedInNoUtf8(downloads.path()), std::vector<std::filesystem::path>{latin1});

        // Declared after both temporary folders, so the window is destroyed before they are.
        auto w = std::make_unique<TMainForm>(day.folder());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto* open = w->findChild<QAction*>(QStringLiteral("FileMenuOpenDay"));
        QVERIFY(open);

        // Stays -1 if the callback never reaches the combo box, which the check for 1 below tells
        // apart from an empty list.
        int offered = -1;
        QByteArray offeredPath;
        bool rowShown = false;
        // Queued before the trigger, which does not return while the dialog is open; the callback
        // runs in the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            QFileDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
            auto* names = dialog->findChild<QComboBox*>(QStringLiteral("UnlistedDayFiles"));
            auto* take = dialog->findChild<QPushButton*>(QStringLiteral("OpenUnlistedDayFile"));
            // Rejecting lets the trigger return, so the test fails on the count instead of
            // hanging.
            if (!names || !take) return dialog->reject();
            offered = names->count();
            if (offered > 0) offeredPath = names->itemData(0).toByteArray();
            // Count, path and visibility are taken before the click, as the click ends the dialog.
            rowShown = take->isVisible();
            take->click();
        });
        open->trigger();

        QCOMPARE(offered, 1);
        // Compared as raw bytes: a round trip through QString could lose the \xe9.
        QCOMPARE(offeredPath, QByteArray(latin1.c_str()));
        QVERIFY(rowShown);
        QVERIFY(bytesOf(day / "Data/Morvanta.DAT") == bytesOf(latin1));
        auto* raceDate = w->findChild<QLabel*>(QStringLiteral("RaceDate"));
        QVERIFY(raceDate);
        // 16859 is the chosen file's day; the day first loaded was 16852 and plain.dat has 16866.
        QCOMPARE(raceDate->text(), QString::fromStdString(DayToDateText(16859)));
        QVERIFY(day.read("E01Aqu").find("Nightjar") != std::string::npos);
        // The recent list keeps text, and the name would come back as another file's.
        QVERIFY(AppSettings().recentDayFiles().isEmpty());
        QVERIFY(w->close());
    }
};

}  // namespace morvanta

// A home of this run's own, removed at the end.
int main(int argc, char** argv) {
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    morvanta::InitEmbeddedTexts();
    morvanta::DayFileDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DayFileDialogTest.moc"
