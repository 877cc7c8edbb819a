// SPDX-License-Identifier: MIT
// The main window on a small prepared day: start-up, the report list and its columns, the
// viewer, Check ALL / Clear ALL, the Backspace jump, the help menu, ListBox1, start-up failures
// and the shutdown, each against real files in a temporary working folder.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include "app/MainForm.h"
#include "app/PrinterXForm.h"
#include "app/Splash.h"
#include "intake/RaceDate.h"
#include "platform/TextLines.h"
#include "resources/EmbeddedTexts.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempWorkingFolder.h"
#include "tests/support/WindowTestSupport.h"

using morvanta::TMainForm;
using morvanta::TReportListBox;
using morvanta::test::controls;
using morvanta::test::crlf;
using morvanta::test::TempWorkingFolder;

namespace {

// A report of the test day: its marker line and a small box around its name.
std::string reportText(const std::string& name) {
    // The bar is four wider than the name because the middle line pads it with one space before
    // and three after: "E01Aqu1" has 7 characters, so 11 bar characters stand between the corners.
    // A change to the padding must be made here, in the bar and in shownText together.
    const std::string bar(name.size() + 4, '\xC4');
    // The form feed and "@" open the marker line, and the line breaks are carriage return plus
    // line feed, so these texts can be put one after another to make a whole day.
    return crlf({"\f@" + name + "  Velmoor test day", "\xDA" + bar + "\xBF", "\xB3 " + name + "   \xB3",
                 "\xC0" + bar + "\xD9"});
}

// The same report as the viewer must show it: no character for the form feed (a rule above the
// line instead), the box as lines.
QString shownText(const QString& name) {
    const QString bar(name.size() + 4, QChar(0x2500));
    return QStringLiteral("@") + name + QStringLiteral("  Velmoor test day\n\u250C") + bar +
           QStringLiteral("\u2510\n\u2502 ") + name + QStringLiteral("   \u2502\n\u2514") + bar +
           QStringLiteral("\u2518");
}

// Reports in the order of the day's text: every type, three tracks of different groups, a B
// report (not followed by default) and a kind the list never shows.
const std::vector<std::string> kDayReports = {
    "A01Aqu", "B01Aqu", "C01Aqu",  "X01Aqu",  "E01Aqu1", "E01Aqu2", "E01Aqu3", "E01Aqu4", "E01Aqu5", "E01Aqu6",
    "A01Tam", "X01Tam", "E01Tam1", "E01Tam2", "E01Tam3", "E01Tam4", "E01Tam5", "E01Tam6", "A01GPx",
};

// Joins the reports in the order of kDayReports. The shutdown tests compare Morvanta.TXT with this
// byte for byte, so that order is also the one the close must restore, whatever order the list
// shows.
std::string dayText() {
    std::string text;
    for (const std::string& name : kDayReports) text += reportText(name);
    return text;
}

// Ten pieces of 8 characters make the 80 columns that emptyDayKeepsRuler checks.
QString ruler() {
    QString text;
    for (int i = 0; i < 10; ++i) text += QStringLiteral("+-------");
    return text;
}

// The launcher lies on the desktop and not in the temporary folder, so it outlives a single test.
// A test that checks whether it gets created has to remove it first.
QString launcherPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
        .filePath(QStringLiteral("Velmoor MORVANTA.desktop"));
}

// A launcher that cannot be opened reads as an empty text, so a test looking for its Exec entry
// then fails on the comparison.
QString readLauncher() {
    QFile file(launcherPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The names that stand in the working folder itself (report files and shadow copies included).
QStringList rootFiles(const TempWorkingFolder& day) {
    // Looks at the top level alone and skips the subfolders. The names are sorted because a
    // directory iterator promises no order, and the caller compares the whole list.
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(day.root()))
        if (entry.is_regular_file()) names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Must stay declared before errors_, which is bound to a member of it: members are initialised
    // in the order of their declaration.
    morvanta::test::ErrorBoxes boxes_;  // every error box, from the test object's start
    QStringList& errors_ = boxes_.messages;

    // Opens the window on a folder the caller has already filled, since start-up reads the files
    // that are there at that time. When this returns, the tests expect start-up to be over and
    // read the list and the error boxes at once.
    std::unique_ptr<TMainForm> open(const TempWorkingFolder& day) {
        auto window = std::make_unique<TMainForm>(day.folder());
        window->show();
        // A window that is not exposed in time gives a warning and no failure; the checks that
        // follow decide whether the test can still pass.
        if (!QTest::qWaitForWindowExposed(window.get())) qWarning("main window not exposed");
        return window;
    }

    // The day has its report text but no data file, so start-up has nothing to decode and goes on
    // to cut Morvanta.TXT as it stands. Further files can be added before open().
    std::unique_ptr<TempWorkingFolder> preparedDay() {
        auto day = std::make_unique<TempWorkingFolder>();
        day->write("Morvanta.TXT", dayText());
        return day;
    }

    // An entry's mark as the list control shows it.
    static Qt::CheckState markOf(const TMainForm& window, int row) {
        return Qt::CheckState(controls(window).ReportListBox->indexOfRow(row).data(Qt::CheckStateRole).toInt());
    }

    // A mark set the way the list control's own check box sets it: through the control's model.
    static void setMark(TMainForm& window, int row, bool on) {
        controls(window).ReportListBox->model()->setData(controls(window).ReportListBox->indexOfRow(row),
                                                         on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    static void clickEntry(TMainForm& window, int row) {
        const QRect rect = controls(window).ReportListBox->visualRect(controls(window).ReportListBox->indexOfRow(row));
        QTest::mouseClick(controls(window).ReportListBox->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    // Qt Test calls this before each test function and each data row, so a box raised by an
    // earlier one is not counted again. A test that expects boxes at two stages clears the list in
    // between.
    void init() { errors_.clear(); }

    // ---- start-up ------------------------------------------------------------------------

    void startupListEntries_data() {
        // Rows count down the columns, 15 to a column: 0 to 14 hold Aqu's E reports, 15 to 29
        // Tam's, 30 to 44 the A reports and 45 to 59 the X reports. Unused places in a column are
        // blank entries.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checked");
        QTest::addRow("first E report of Aqu") << 0 << "E01Aqu1" << true;
        QTest::addRow("last E report of Aqu") << 5 << "E01Aqu6" << true;
        QTest::addRow("blank after Aqu's E reports") << 6 << "" << false;
        QTest::addRow("last row of the first column") << 14 << "" << false;
        QTest::addRow("Tam's E reports top the second column") << 15 << "E01Tam1" << true;
        QTest::addRow("fifth E report of Tam") << 19 << "E01Tam5" << true;
        QTest::addRow("A reports sorted, upper case first") << 30 << "A01Aqu" << true;
        // A01GPx is the last report of the day's text yet stands at 31, before A01Tam, which shows
        // that the A column is sorted and does not follow the text.
        QTest::addRow("A of GPx before A of Tam") << 31 << "A01GPx" << true;
        QTest::addRow("A of Tam") << 32 << "A01Tam" << true;
        QTest::addRow("blank after the A reports") << 33 << "" << false;
        // An X report stands one column to the right of the A report of its track: 30 + 15 = 45
        // for Aqu and 32 + 15 = 47 for Tam. GPx has no X report, so 31 + 15 = 46 stays blank.
        QTest::addRow("X beside Aqu's A, unchecked") << 45 << "X01Aqu" << false;
        QTest::addRow("no X report for GPx") << 46 << "" << false;
        QTest::addRow("X beside Tam's A, unchecked") << 47 << "X01Tam" << false;
        QTest::addRow("last entry") << 59 << "" << false;
    }

    void startupListEntries() {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, checked);
        const auto day = preparedDay();
        const auto window = open(*day);

        QCOMPARE(controls(*window).ReportListBox->count(), 60);
        QCOMPARE(int(window->day().list().entries.size()), 60);
        const QModelIndex item = controls(*window).ReportListBox->indexOfRow(row);
        QCOMPARE(item.data().toString(), text);
        QCOMPARE(markOf(*window, row) == Qt::Checked, checked);
        QCOMPARE(window->day().list().entries[row].checked, checked);
        // a blank row draws no check box and takes no mark
        QCOMPARE(bool(item.flags() & Qt::ItemIsUserCheckable), !text.isEmpty());
        QCOMPARE(item.data(Qt::CheckStateRole).isValid(), !text.isEmpty());
        QCOMPARE(QString::fromStdString(window->day().EntryFile(row)), text);
        QVERIFY(errors_.isEmpty());
    }

    void startupState() {
        const auto day = preparedDay();
        day->write("SimoDump.LST", "old schedule\r\n");
        const auto window = open(*day);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));

        QCOMPARE(window->windowTitle(),
                 QCoreApplication::applicationFilePath() + QStringLiteral("        Build :  1513103610"));
        QCOMPARE(controls(*window).RaceDate->text(), QStringLiteral("Race Date"));
        QCOMPARE(controls(*window).PrintCounter->text(), QStringLiteral("    "));

        // The first entry is selected and shown, box drawing as lines.
        QCOMPARE(controls(*window).ReportListBox->currentRow(), 0);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu1"));
        QCOMPARE(window->day().shownFile(), day->folder().path("E01Aqu1"));

        // Reports the list does not follow or never shows are cut but not listed.
        for (const char* hidden : {"B01Aqu", "C01Aqu"}) {
            QVERIFY(controls(*window)
                        .listModel
                        ->match(controls(*window).listModel->index(0), Qt::DisplayRole, QString(hidden), -1,
                                Qt::MatchExactly)
                        .isEmpty());
            QVERIFY(day->exists(hidden));
        }

        // Help texts (A and X the same bytes) and the sample schedule over the old one, found
        // without regard to case.
        const std::string a = day->read("Help/A-Report.HLP");
        QVERIFY(a.size() > 100);
        QVERIFY(a == day->read("Help/X-Report.HLP"));
        QVERIFY(day->read("Help/E-Report.HLP").size() > 100);
        QVERIFY(day->read("Help/B-Report.HLP").size() > 100);
        QVERIFY(!day->exists("SimoDump.Lst"));
        QCOMPARE(day->read("SimoDump.LST").size(), std::size_t(3024));
        QCOMPARE(int(window->day().schedule().size()), 72);

        // A first start writes the default options, and the launcher points at the installed
        // program.
        QCOMPARE(day->read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "27"}));
        const QString launcher = readLauncher();
        QVERIFY2(launcher.contains(QStringLiteral("Exec=\"") +
                                   QString::fromStdString(day->folder().path("Exec/Morvanta.EXE").string()) + "\""),
                 qPrintable(launcher));
    }

    void listColumns() {
        const auto day = preparedDay();
        const auto window = open(*day);
        TReportListBox* box = controls(*window).ReportListBox;
        QCOMPARE(box->height(), 300);
        QVERIFY(box->font().fixedPitch());
        QVERIFY(box->font().bold());
        QVERIFY(box->horizontalScrollBar()->isVisible());

        const int columnWidth = box->gridSize().width();
        const QRect first = box->visualRect(box->indexOfRow(0));
        const QRect last = box->visualRect(box->indexOfRow(14));
        const QRect second = box->visualRect(box->indexOfRow(15));
        QCOMPARE(box->gridSize().height(), 18);
        QCOMPARE(last.top() - first.top(), 14 * 18);
        QVERIFY(last.bottom() < box->viewport()->height());
        QCOMPARE(second.top(), first.top());
        QCOMPARE(second.left() - first.left(), columnWidth);

        // Two whole columns in view, the third beyond the edge.
        QCOMPARE(box->viewport()->width(), 2 * columnWidth);
        QVERIFY(box->visualRect(box->indexOfRow(30)).left() >= box->viewport()->width());

        // Moving to the fourth column scrolls sideways by whole columns.
        box->setCurrentRow(45);
        const QRect shown = box->visualRect(box->indexOfRow(45));
        QVERIFY(box->viewport()->rect().contains(shown));
        QCOMPARE((shown.left() - first.left()) % columnWidth, 0);
        QVERIFY(box->horizontalScrollBar()->value() > 0);
    }

    void controlTexts_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        QTest::addRow("check all") << "checkALL"
                                   << "Chec&k ALL" << true;
        QTest::addRow("clear all") << "clearALL"
                                   << "Clea&r ALL" << true;
        QTest::addRow("print") << "PrintButton"
                               << "&PRINT" << true;
        QTest::addRow("schedule") << "PrintSimo"
                                  << "Print Si&mo Schedule" << true;
        QTest::addRow("schedule options") << "options"
                                          << "line spacin&g options" << true;
    }

    void controlTexts() {
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        QFETCH(bool, visible);
        const auto day = preparedDay();
        const auto window = open(*day);
        const auto* button = window->findChild<QPushButton*>(objectName);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isVisible(), visible);
    }

    void menuBar() {
        const auto day = preparedDay();
        const auto window = open(*day);
        // the find menu stands beside the original's menus; "?" and the current view have
        // mnemonics; no empty item spaces them out, as a screen reader would read each one
        const QStringList expected{
            "&Archive", "&ScratchX", "&Options", "&Find", "Pri&nt", "&?", "PRINT Current &View  Only"};
        QStringList texts;
        for (const QAction* action : window->menuBar()->actions()) texts << action->text();
        QCOMPARE(texts, expected);
        QCOMPARE(controls(*window).FileMenuSave->text(), QStringLiteral("&Save"));
        QCOMPARE(controls(*window).FileMenuLoad->text(), QStringLiteral("&Load"));
        // the two help texts first, then About after a separator
        const QList<QAction*> help = controls(*window).N1->actions();
        QCOMPARE(help.size(), 4);
        QCOMPARE(help.mid(0, 2), (QList<QAction*>{controls(*window).AReport, controls(*window).EReport}));
        QVERIFY(help[2]->isSeparator());
        QCOMPARE(help[3]->text(), QStringLiteral("&About Morvanta"));
        QCOMPARE(controls(*window).PreviewMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
        QCOMPARE(controls(*window).ExportPdfMenu->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        QCOMPARE(controls(*window).AReport->text(), QStringLiteral("A-Report"));
        QCOMPARE(controls(*window).EReport->text(), QStringLiteral("E-Report"));
        QCOMPARE(controls(*window).SpinFont->toolTip(), QStringLiteral("CLICK for  More Options"));
        QCOMPARE(controls(*window).FontSelect->minimum(), 0);
        QCOMPARE(controls(*window).FontSelect->maximum(), 7);
        QVERIFY(controls(*window).FontSelect->wrapping());
        QCOMPARE(controls(*window).MainMemo->focusPolicy(), Qt::ClickFocus);
        QVERIFY(controls(*window).MainMemo->isReadOnly());
    }

    void emptyDayKeepsRuler() {
        TempWorkingFolder day;
        const auto window = open(day);
        QVERIFY(errors_.isEmpty());
        QCOMPARE(controls(*window).ReportListBox->count(), 0);
        QCOMPARE(controls(*window).ReportListBox->currentRow(), -1);
        // the ruler stays the first line; below it the viewer tells where the day's file goes
        const QStringList shown = controls(*window).MainMemo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(shown.first(), ruler());
        QCOMPARE(ruler().size(), 80);
        QVERIFY2(controls(*window).MainMemo->toPlainText().contains(
                     QString::fromStdString(window->day().folder().path("Data/Morvanta.DAT").string())),
                 qPrintable(controls(*window).MainMemo->toPlainText()));
        QVERIFY(window->day().shownFile().empty());
    }

    // ---- list and viewer -----------------------------------------------------------------

    void selectEntry_data() {
        QTest::addColumn<int>("row");
        // An empty value stands for the rows where Day::Show refuses the file: the selection
        // moves, but the viewer stays on what it showed before.
        QTest::addColumn<QString>("shown");  // empty: the viewer keeps E01Aqu
        QTest::addColumn<bool>("deleteFirst");
        QTest::addRow("A report") << 30 << "A01Aqu" << false;
        QTest::addRow("X report") << 47 << "X01Tam" << false;
        QTest::addRow("E report of the second track") << 17 << "E01Tam3" << false;
        QTest::addRow("blank entry") << 6 << "" << false;
        QTest::addRow("report file deleted meanwhile") << 31 << "" << true;
    }

    void selectEntry() {
        QFETCH(int, row);
        QFETCH(QString, shown);
        QFETCH(bool, deleteFirst);
        const auto day = preparedDay();
        const auto window = open(*day);
        if (deleteFirst) std::filesystem::remove(day->folder().path(window->day().EntryFile(row)));
        if (row >= 30) controls(*window).ReportListBox->scrollTo(controls(*window).ReportListBox->indexOfRow(row));

        clickEntry(*window, row);
        QCOMPARE(controls(*window).ReportListBox->currentRow(), row);
        QCOMPARE(window->day().list().selected, row);
        const QString expected = shown.isEmpty() ? QStringLiteral("E01Aqu1") : shown;
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText(expected));
        QCOMPARE(window->day().shownFile(), day->folder().path(expected.toStdString()));
        QVERIFY(errors_.isEmpty());
    }

    void keyboardMovesAndToggles() {
        const auto day = preparedDay();
        const auto window = open(*day);
        TReportListBox* box = controls(*window).ReportListBox;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentRow(), 1);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu2"));

        // The space bar toggles the selected entry's mark, and the window's list follows.
        QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(markOf(*window, 1), Qt::Unchecked);
        QVERIFY(!window->day().list().entries[1].checked);
        const std::vector<std::string> files = window->day().CheckedFiles();
        QVERIFY(std::find(files.begin(), files.end(), "E01Aqu2") == files.end());
        QVERIFY(std::find(files.begin(), files.end(), "E01Aqu1") != files.end());
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(window->day().list().entries[1].checked);
    }

    // A click on an entry's check box marks the window's list itself; a click beside it only
    // selects; what the list holds is what the control shows after it is shown anew.
    void checkBoxClickMarksTheList() {
        const auto day = preparedDay();
        const auto window = open(*day);
        TReportListBox* box = controls(*window).ReportListBox;
        const QModelIndex index = box->indexOfRow(2);
        QStyleOptionViewItem option;
        option.initFrom(box->viewport());
        option.rect = box->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = index.data().toString();
        const QRect indicator = box->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, box);

        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator.center());
        QVERIFY(!window->day().list().entries[2].checked);
        QCOMPARE(markOf(*window, 2), Qt::Unchecked);
        const std::vector<std::string> files = window->day().CheckedFiles();
        QVERIFY(std::find(files.begin(), files.end(), "E01Aqu3") == files.end());
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, indicator.center() + QPoint(0, 1));
        QVERIFY(window->day().list().entries[2].checked);

        QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                          option.rect.center() + QPoint(option.rect.width() / 4, 0));
        QCOMPARE(box->currentRow(), 2);
        QVERIFY(window->day().list().entries[2].checked);

        setMark(*window, 3, false);
        setMark(*window, 7, true);
        window->ShowList();
        QCOMPARE(markOf(*window, 3), Qt::Unchecked);
        // entry 7 is blank: it shows no mark, whatever the list holds
        QVERIFY(window->day().list().entries[7].blank());
        QVERIFY(!box->indexOfRow(7).data(Qt::CheckStateRole).isValid());
        QCOMPARE(box->currentRow(), 2);
        QVERIFY(errors_.isEmpty());
    }

    void checkAllAndClearAll() {
        const auto day = preparedDay();
        const auto window = open(*day);
        TReportListBox* box = controls(*window).ReportListBox;
        setMark(*window, 6, true);   // a blank entry takes no mark
        setMark(*window, 0, false);  // a report unchecked by hand
        QVERIFY(!window->day().list().entries[6].checked);
        QVERIFY(!window->day().list().entries[0].checked);

        QTest::mouseClick(controls(*window).checkALL, Qt::LeftButton);
        for (int i = 0; i < box->count(); ++i) {
            const bool report = !box->indexOfRow(i).data().toString().isEmpty();
            QCOMPARE(markOf(*window, i) == Qt::Checked, report);
            QCOMPARE(window->day().list().entries[i].checked, report);
        }
        const std::vector<std::string> all{"E01Aqu1", "E01Aqu2", "E01Aqu3", "E01Aqu4", "E01Aqu5", "E01Aqu6",
                                           "E01Tam1", "E01Tam2", "E01Tam3", "E01Tam4", "E01Tam5", "E01Tam6",
                                           "A01Aqu",  "A01GPx",  "A01Tam",  "X01Aqu",  "X01Tam"};
        QVERIFY(window->day().CheckedFiles() == all);

        QTest::mouseClick(controls(*window).clearALL, Qt::LeftButton);
        for (int i = 0; i < box->count(); ++i) {
            QCOMPARE(markOf(*window, i), Qt::Unchecked);
            QVERIFY(!window->day().list().entries[i].checked);
        }
        QVERIFY(window->day().CheckedFiles().empty());
    }

    void backspaceJumpsBack() {
        const auto day = preparedDay();
        const auto window = open(*day);
        TReportListBox* box = controls(*window).ReportListBox;
        box->setFocus();

        box->setCurrentRow(4);
        QTest::keyClick(box, Qt::Key_Backspace);  // only remembered
        QCOMPARE(box->currentRow(), 4);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu5"));

        box->setCurrentRow(19);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Tam5"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentRow(), 4);
        QCOMPARE(window->day().list().selected, 4);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu5"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentRow(), 19);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Tam5"));

        // A mark on an entry the rebuilt, shorter list no longer has is let go: the list is
        // rebuilt from an archive of two reports.
        box->setCurrentRow(25);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentRow(), 4);
        day->write("Archive/SHORT", reportText("E01Aqu1") + reportText("E01Aqu2"));
        window->setTextAsker(
            [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("SHORT")); });
        controls(*window).FileMenuLoad->trigger();
        QVERIFY(box->count() < 25);
        QCOMPARE(box->currentRow(), 0);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu1"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentRow(), 0);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu1"));
        // The mark is now the entry the key was pressed on.
        box->setCurrentRow(1);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu2"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->currentRow(), 0);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu1"));
        QVERIFY(errors_.isEmpty());
    }

    void helpMenu_data() {
        QTest::addColumn<bool>("atFile");
        QTest::addRow("no @ guide") << false;
        QTest::addRow("@ guide present") << true;
    }

    void helpMenu() {
        QFETCH(bool, atFile);
        const auto day = preparedDay();
        if (atFile) day->write("Help/@-Report.HLP", crlf({"", "    @-Report.HLP"}));
        const auto window = open(*day);

        // Opening "?" shows the @ guide when there is one.
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(controls(*window).N1->menuAction()).center());
        QTRY_VERIFY(controls(*window).N1->isVisible());
        controls(*window).N1->hide();
        if (atFile) {
            QCOMPARE(controls(*window).MainMemo->toPlainText(), QStringLiteral("\n    @-Report.HLP"));
            QCOMPARE(window->day().shownFile(), day->folder().path("Help/@-Report.HLP"));
        } else {
            QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu1"));
            QCOMPARE(window->day().shownFile(), day->folder().path("E01Aqu1"));
        }

        controls(*window).AReport->trigger();
        QVERIFY(controls(*window).MainMemo->toPlainText().startsWith(QStringLiteral("\n    A-Report.HLP")));
        QVERIFY(controls(*window).MainMemo->toPlainText().contains(QStringLiteral("IMPORTANT SYMBOLS")));
        QCOMPARE(window->day().shownFile(), day->folder().path("Help/A-Report.HLP"));
        controls(*window).EReport->trigger();
        QVERIFY(controls(*window).MainMemo->toPlainText().startsWith(QStringLiteral("\n    E-Report.HLP")));
        QCOMPARE(window->day().shownFile(), day->folder().path("Help/E-Report.HLP"));

        // The list keeps its selection; clicking the selected entry shows the report again.
        QCOMPARE(controls(*window).ReportListBox->currentRow(), 0);
        clickEntry(*window, 0);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Aqu1"));
        QVERIFY(errors_.isEmpty());
    }

    void listBox1ShowsCounter() {
        const auto day = preparedDay();
        day->write("Exec/Morvanta.JOB", crlf({"42"}));
        const auto window = open(*day);
        QWidget* surface = controls(*window).ListBox1->viewport();
        QTest::mousePress(surface, Qt::LeftButton, {}, surface->rect().center());
        QCOMPARE(controls(*window).PrintCounter->text(), QStringLiteral("0042"));
        // The launcher now starts the running program file.
        QVERIFY2(readLauncher().contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + "\""),
                 qPrintable(readLauncher()));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, surface->rect().center());
        QCOMPARE(controls(*window).PrintCounter->text(), QStringLiteral("    "));
    }

    // A click on the mode label opens the printer options once, a double click twice (its click
    // and its double click), however the mouse events of a double click arrive.
    void spinFontOpensPrinterOptions() {
        const auto day = preparedDay();
        const auto window = open(*day);
        auto* printerX = new morvanta::TPrinterXForm(window.get());
        window->attachDialogs(nullptr, nullptr, printerX, nullptr);
        controls(*window).FontSelect->setValue(morvanta::SpinnerPosition(4));  // a PCL mode
        QCOMPARE(window->day().output().mode, 4);
        int opened = 0;
        connect(printerX, &QDialog::finished, this, [&opened] { ++opened; });
        QTimer dismiss;
        connect(&dismiss, &QTimer::timeout, this, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        dismiss.start(10);

        const QPoint inside = controls(*window).SpinFont->rect().center();
        QTest::mouseClick(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QCOMPARE(opened, 1);
        // A double click as the window system delivers it: press, release, press, double click,
        // release.
        QTest::mousePress(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QTest::mousePress(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QTest::mouseDClick(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QCOMPARE(opened, 3);
        // A press that is released elsewhere is no click.
        QTest::mousePress(controls(*window).SpinFont, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(controls(*window).SpinFont, Qt::LeftButton, {},
                            controls(*window).SpinFont->rect().bottomRight() + QPoint(20, 20));
        QCOMPARE(opened, 3);
    }

    // ---- start-up failures ---------------------------------------------------------------

    // A line of 64 MB in the first report: the file keeps it, the viewer shows it cut, and the
    // start-up does not wait on laying it out.
    void startupWithAGiantLine() {
        auto day = std::make_unique<TempWorkingFolder>();
        const std::string giant(64u << 20, 'x');
        std::string text = dayText();
        const std::string first = reportText("E01Aqu1");
        text.insert(text.find(first) + first.size(), giant + "\r\n");
        day->write("Morvanta.TXT", text);
        QElapsedTimer took;
        took.start();
        const auto window = open(*day);
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed()) + " ms"));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(window->day().shownFile(), day->folder().path("E01Aqu1"));
        const QTextDocument* shown = controls(*window).MainMemo->document();
        QCOMPARE(shown->blockCount(), 5);
        const QString cut = shown->findBlockByNumber(4).text();
        QVERIFY2(cut.size() < 2000, qPrintable(QString::number(cut.size())));
        QVERIFY(cut.startsWith(QStringLiteral("xxxx")));
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QCOMPARE(std::filesystem::file_size(day->root() / "E01Aqu1"), first.size() + giant.size() + 2);
    }

    // A data file of no blocks decodes to an empty day: the viewer says so rather than leaving an
    // empty list without a word.
    void startupOnAnEmptyDay() {
        TempWorkingFolder day;
        day.write("Data/Morvanta.DAT", morvanta::test::dataFile("", 19100));
        const auto window = open(day);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(controls(*window).ReportListBox->count(), 0);
        QVERIFY2(controls(*window).MainMemo->toPlainText().contains(QStringLiteral("holds no reports")),
                 qPrintable(controls(*window).MainMemo->toPlainText()));
    }

    void startupFailure_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("file");  // the file the one error box names
        QTest::addColumn<bool>("launcher");
        QTest::addColumn<bool>("closes");
        // The default options are written in the first start-up step, before the launcher, so no
        // launcher appears. The close has to save the options too and fails for the same reason,
        // which keeps the window open.
        QTest::addRow("no Exec folder") << "Exec"
                                        << "Morvanta.OPT" << false << false;
        // The help texts come after the launcher, so it already exists. The options were saved
        // normally and the close can succeed.
        QTest::addRow("no Help folder") << "Help"
                                        << "A-Report.HLP" << true << true;
        // Three bytes are too few for a data file. The decoding fails after the options, the
        // launcher and the help texts are done, and before any report is cut.
        QTest::addRow("short data file") << "Data/Morvanta.DAT"
                                         << "Morvanta.DAT" << true << true;
    }

    void startupFailure() {
        QFETCH(QString, broken);
        QFETCH(QString, file);
        QFETCH(bool, launcher);
        QFETCH(bool, closes);
        QFile::remove(launcherPath());
        const auto day = preparedDay();
        if (broken.contains('/'))
            day->write(broken.toStdString(), "MVD");
        else
            std::filesystem::remove_all(day->root() / broken.toStdString());

        const auto window = open(*day);
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_.front().contains(file), qPrintable(errors_.front()));
        QVERIFY(window->isVisible());
        QCOMPARE(QFile::exists(launcherPath()), launcher);
        // The steps after the failure were skipped.
        QCOMPARE(controls(*window).ReportListBox->count(), 0);
        QCOMPARE(controls(*window).MainMemo->toPlainText().split(QLatin1Char('\n')).first(), ruler());
        QVERIFY(!day->exists("E01Aqu1"));

        // Closing keeps the report text whole: nothing was cut, so nothing is joined.
        errors_.clear();
        QCOMPARE(window->close(), closes);
        QCOMPARE(errors_.size(), closes ? 0 : 1);
        QVERIFY(day->read("Morvanta.TXT") == dayText());
    }

    // ---- shutdown ------------------------------------------------------------------------

    void closeRejoinsAndSaves() {
        const auto day = preparedDay();
        const auto window = open(*day);
        QVERIFY(day->exists("E01Aqu1") && day->exists("E0~Aqu1"));

        // A report edited during the run goes back into the report text.
        const std::string edited = reportText("A01Tam") + crlf({"scratched: 3"});
        day->write("A01Tam", edited);
        controls(*window).FontSelect->setValue(morvanta::SpinnerPosition(4));  // an option changed during the run

        QVERIFY(window->close());
        QVERIFY(errors_.isEmpty());
        std::string expected;
        for (const std::string& name : kDayReports) expected += name == "A01Tam" ? edited : reportText(name);
        QVERIFY(day->read("Morvanta.TXT") == expected);
        QCOMPARE(rootFiles(*day), (QStringList{"Morvanta.TXT", "SimoDump.Lst"}));
        QCOMPARE(day->read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "47"}));

        // A second close (a late termination signal, say) must not empty the report text.
        QCloseEvent again;
        QCoreApplication::sendEvent(window.get(), &again);
        QVERIFY(again.isAccepted());
        QVERIFY(day->read("Morvanta.TXT") == expected);
    }

    // Someone who may write the folder puts a folder where the close writes a file: the close
    // says so once and closes anyway, writing everything else.
    void closeWithAFolderAtAFileItWrites_data() {
        QTest::addColumn<QString>("name");
        QTest::addRow("options") << "Exec/Morvanta.OPT";
        QTest::addRow("report text") << "Morvanta.TXT";
    }
    void closeWithAFolderAtAFileItWrites() {
        QFETCH(QString, name);
        const auto day = preparedDay();
        const auto window = open(*day);
        controls(*window).FontSelect->setValue(morvanta::SpinnerPosition(4));
        const std::filesystem::path at = day->root() / name.toStdString();
        std::filesystem::remove(at);
        std::filesystem::create_directories(at / "inside");

        QVERIFY(window->close());
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_.front().contains(name), qPrintable(errors_.front()));
        QVERIFY(std::filesystem::is_directory(at));
        if (name == QLatin1String("Morvanta.TXT")) {
            // The day stays in its report files, for the next start to find.
            QVERIFY(day->exists("E01Aqu1") && day->exists("A01Tam"));
            QCOMPARE(day->read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "47"}));
        } else {
            QVERIFY(day->read("Morvanta.TXT") == dayText());
            QVERIFY(!day->exists("E01Aqu1"));
        }
    }

    void closeRefusedWhenRejoinFails() {
        const auto day = preparedDay();
        const auto window = open(*day);
        controls(*window).FontSelect->setValue(morvanta::SpinnerPosition(4));  // an option changed during the run
        const std::string options = day->read("Exec/Morvanta.OPT");

        // Files may not grow past a few bytes: writing the report text fails, whoever runs it.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit tight = old;
        tight.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &tight);
        const bool closed = window->close();
        ::setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!closed);
        QVERIFY(window->isVisible());
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_.front().contains("Morvanta.TXT"), qPrintable(errors_.front()));
        QVERIFY(day->read("Morvanta.TXT") == dayText());
        QVERIFY(day->read("Exec/Morvanta.OPT") == options);  // not saved after a failed rejoin
        QVERIFY(day->exists("E01Aqu1") && day->exists("A01Tam"));

        // The program goes on, and the next close succeeds.
        clickEntry(*window, 15);
        QCOMPARE(controls(*window).MainMemo->toPlainText(), shownText("E01Tam1"));
        errors_.clear();
        QVERIFY(window->close());
        QVERIFY(errors_.isEmpty());
        QVERIFY(day->read("Morvanta.TXT") == dayText());
        QCOMPARE(day->read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "47"}));
    }

    // A working folder far deeper than the old path capacities: reports are shown, remembered
    // and joined back under their full paths.
    void deepWorkingFolder() {
        TempWorkingFolder base;
        std::filesystem::path deep = base.root();
        while (deep.string().size() < 300) deep /= std::string(40, 'd');
        for (const char* sub : {"Data", "Exec", "Help", "Archive"}) std::filesystem::create_directories(deep / sub);
        morvanta::replaceFileBytes(deep / "Morvanta.TXT", dayText());

        TMainForm window{morvanta::WorkingFolder(deep)};
        window.show();
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(window.day().shownFile(), deep / "E01Aqu1");
        QCOMPARE(controls(window).MainMemo->toPlainText(), shownText("E01Aqu1"));
        controls(window).AReport->trigger();
        QCOMPARE(window.day().shownFile(), deep / "Help" / "A-Report.HLP");
        controls(window).ReportListBox->setCurrentRow(30);
        QCOMPARE(window.day().shownFile(), deep / "A01Aqu");
        QVERIFY(window.close());
        QVERIFY(morvanta::readFileBytes(deep / "Morvanta.TXT") == dayText());
        QVERIFY(!std::filesystem::exists(deep / "E01Aqu1"));
    }

    void splashWindow() {
        morvanta::TSplash splash;
        splash.showNow();
        QCOMPARE(splash.windowTitle(), QStringLiteral("    initializing..."));
        QCOMPARE(splash.size(), QSize(384, 262));
        const QPoint offset =
            splash.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        // Two pixels are allowed on each axis because the centre of a rectangle is rounded to
        // whole pixels.
        QVERIFY2(std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        QVERIFY(splash.findChildren<QWidget*>().isEmpty());
    }

    // ---- a generated day -----------------------------------------------------------------

    void sampleDataFile() {
#ifndef MORVANTA_SAMPLE_DAY_TOOL
        QSKIP("the sample-day generator is not part of this build");
#else
        TempWorkingFolder day;
        const QString data = QString::fromStdString((day.root() / "Data" / "Morvanta.DAT").string());
        QCOMPARE(
            QProcess::execute(QStringLiteral(MORVANTA_SAMPLE_DAY_TOOL),
                              {QStringLiteral("--typical"), QStringLiteral("--day"), QStringLiteral("19000"), data}),
            0);
        const auto window = open(day);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(controls(*window).RaceDate->text(), QString::fromStdString(morvanta::DayToDateText(19000)));
        QVERIFY(day.exists("Morvanta.TXT"));
        QVERIFY(controls(*window).ReportListBox->count() >= 15);
        QCOMPARE(controls(*window).ReportListBox->currentRow(), 0);
        const std::string first = window->day().EntryFile(0);
        QVERIFY(!first.empty());
        QCOMPARE(window->day().shownFile(), day.folder().path(first));
        QVERIFY(
            controls(*window).MainMemo->toPlainText().contains(QStringLiteral("@") + QString::fromStdString(first)));
#endif
    }
};

// The order of these objects matters. The private session stands before the application is created
// and is destroyed after it, the embedded texts are ready before a window asks for them, and the
// test object, which starts collecting error boxes, comes last.
int main(int argc, char** argv) {
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    morvanta::InitEmbeddedTexts();
    MainWindowTest test;
    // The result is 0 when everything passed and otherwise tells of failures, and it becomes the
    // exit code of the program.
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
