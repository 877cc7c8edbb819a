// SPDX-License-Identifier: MIT
// Schedule printing from the main window through the real Qt printer into a PDF, read back with
// pdftotext, and the schedule options dialog driven through its own widgets.
#include <fstream>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/SimoForm.h"
#include "platform/TextLines.h"
#include "app/PrintStackLoader.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/Programs.h"
#include "tests/support/TempWorkingFolder.h"
#include "tests/support/WindowTestSupport.h"

using morvanta::test::controls;
using namespace morvanta;
using morvanta::TUpDown;
using morvanta::test::joinCrLf;
using morvanta::test::TempWorkingFolder;

namespace {

// The codes have to stay three characters long: LinesOfTracks and CheckTracks compare them with
// three-character slices, so a longer or shorter code would never match.
const QStringList kTracks = {"Aqu", "Tam", "GPx", "Pim", "FGx", "CDx", "SAx", "WOx", "Mnr", "Pen"};

/// A day with an A report for every track of the sample schedule, an X report of Aqu and an E
/// report of Tam.
std::string DayText() {
    // This line stands before the first form feed, so the day starts with text that belongs to no
    // report.
    std::string text = "Lines before the first report\r\n";
    // Appends one report to the captured text. The blank after the first \xB3 also ends the hex
    // escape; a hex digit directly behind it, such as the b of body, would be read as part of the
    // escape.
    auto report = [&text](const std::string& name) {
        text += "\f@" + name + " REPORT\r\n";
        text += "  " + name + " body line one\r\n";
        text += "  \xB3 body line two \xB3\r\n";
        text += "\r\n";
    };
    for (const QString& track : kTracks) report("A01" + track.toStdString());
    report("X01Aqu");
    report("E01Tam");
    return text;
}

/// The schedule lines of the tracks, in file order, as the test reads them independently.
std::vector<std::string> LinesOfTracks(const std::vector<std::string>& schedule, const QStringList& tracks) {
    // The track stands at offsets 19 to 21, as in "        12:20 -  1 Aqu  -  6.0f". The length
    // test comes first because substr throws when its start lies past the end of the line; a line
    // under 22 characters is left out.
    std::vector<std::string> lines;
    for (const std::string& line : schedule)
        if (line.size() >= 22 && tracks.contains(QString::fromStdString(line.substr(19, 3)))) lines.push_back(line);
    return lines;
}

/// What a printed schedule line reads as: columns 9-40, blanks collapsed.
QString Printed(const std::string& line) { return QString::fromStdString(line.substr(8, 32)).simplified(); }

/// The pages of a PDF as pdftotext reads them, each a list of its non-empty lines with blanks
/// collapsed.
QList<QStringList> PdfPages(const QString& pdf) {
    // Pages are split at the form feeds in the extracted text. A part without visible text is
    // dropped, which removes the empty piece after the last form feed but also means a blank page
    // would not be counted.
    QList<QStringList> pages;
    const QStringList parts =
        QString::fromStdString(morvanta::test::pdfText(pdf.toStdString())).split(QLatin1Char('\f'));
    for (const QString& part : parts) {
        QStringList lines;
        for (const QString& line : part.split(QLatin1Char('\n')))
            if (!line.simplified().isEmpty()) lines << line.simplified();
        if (!lines.isEmpty()) pages << lines;
    }
    return pages;
}

/// The shared started day, its printer writing the schedule to a PDF in the working folder.
struct WindowDay : test::WindowDay {
    QString pdf;

    // The base is built first, so the working folder exists when the PDF path is made from it. The
    // printer is taken by reference: the settings go to the one the print stack hands out, and
    // each new WindowDay points it to its own file.
    WindowDay() : test::WindowDay(DayText()) {
        pdf = QString::fromStdString((dir.root() / "schedule.pdf").string());
        QPrinter& printer = printStack().programPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }

    /// Checks exactly the reports of `tracks`.
    void CheckTracks(const QStringList& tracks) {
        for (int row = 0; row < controls(*form).ReportListBox->count(); ++row) {
            const std::string text(
                ListText(form->day().reports(), form->day().list().entries[static_cast<std::size_t>(row)]));
            const bool on = text.size() >= 6 && tracks.contains(QString::fromStdString(text.substr(3, 3)));
            controls(*form).ReportListBox->model()->setData(controls(*form).ReportListBox->indexOfRow(row),
                                                            on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        }
    }
    /// The schedule file, under whatever case its name has.
    std::vector<std::string> Schedule() const { return readTextLines(dir.folder().path("SimoDump.LST")); }
    std::string ScheduleBytes() const { return readFileBytes(dir.folder().path("SimoDump.LST")); }
};

}  // namespace

// The tests that print or open the options from the main window build a WindowDay, act on its form
// and then compare settings, errors, schedule file, viewer or PDF. The spinner and key tests need
// no day and open TSimoOpts on its own settings. Qt Test runs a slot once for each row of the slot
// named with _data.
class SimoWindowTest : public QObject {
    Q_OBJECT

private slots:
    void printsFilteredSchedule_data();
    void printsFilteredSchedule();
    void nothingCheckedPrintsNothing();
    void checkedBlankEntryMatchesShortLines();
    void missingCurrentReportKeepsSchedule();
    void spinnerCoupling_data();
    void spinnerCoupling();
    void closeBoxStoresNothing();
    void keysOnlyAtTheDialogItself_data();
    void keysOnlyAtTheDialogItself();
};

void SimoWindowTest::printsFilteredSchedule_data() {
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<bool>("twoUp");
    QTest::addColumn<int>("firstPageLines");  // lines on the first page; 0: all on one page
    QTest::addColumn<int>("sheets");

    QTest::addRow("three tracks on one page") << QStringList{"Aqu", "Tam", "GPx"} << false << 0 << 1;
    // With 36 lines to a page, two sheets mean that the sample schedule has 37 to 72 lines for
    // these tracks. The next row needs the same range, since its single sheet holds two columns of
    // 36.
    QTest::addRow("every track on two sheets") << kTracks << false << 36 << 2;
    QTest::addRow("every track two-up on one sheet") << kTracks << true << 36 << 1;
    QTest::addRow("two-up changes nothing on one page") << QStringList{"Mnr", "Pen"} << true << 0 << 1;
}

void SimoWindowTest::printsFilteredSchedule() {
    QFETCH(QStringList, tracks);
    QFETCH(bool, twoUp);
    QFETCH(int, firstPageLines);
    QFETCH(int, sheets);

    WindowDay day;
    QVERIFY(day.errors.isEmpty());
    const std::vector<std::string> expected = LinesOfTracks(day.Schedule(), tracks);
    QVERIFY(!expected.empty());
    day.CheckTracks(tracks);
    const QString date = QStringLiteral("Sun 29-Mar-1992");
    controls(*day.form).RaceDate->setText(date);
    if (twoUp) {
        // The box is set in the dialog, as the user does it.
        QTimer::singleShot(0, day.form.get(), [&day] {
            day.form->simoOptsDialog()->x2->click();
            day.form->simoOptsDialog()->OK->click();
        });
        controls(*day.form).options->click();
        QVERIFY(day.form->day().scheduleSettings().twoUp);
    }
    const QString shownBefore = controls(*day.form).MainMemo->toPlainText();
    QVERIFY(shownBefore.contains(QStringLiteral("E01Tam REPORT")));

    controls(*day.form).PrintSimo->click();

    day.form->WaitForJob();

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.ScheduleBytes(), joinCrLf(expected));
    QCOMPARE(controls(*day.form).MainMemo->toPlainText(), shownBefore);

    QList<QStringList> want;
    const std::size_t split = firstPageLines == 0 ? expected.size() : static_cast<std::size_t>(firstPageLines);
    if (sheets == 1 && split < expected.size()) {
        QStringList page{date + QLatin1Char(' ') + date};
        for (std::size_t i = 0; i < split; ++i)
            page << (i + split < expected.size()
                         ? Printed(expected[i]) + QLatin1Char(' ') + Printed(expected[i + split])
                         : Printed(expected[i]));
        want << page;
    } else {
        for (std::size_t first = 0; first < expected.size(); first += split) {
            QStringList page{date};
            for (std::size_t i = first; i < std::min(first + split, expected.size()); ++i) page << Printed(expected[i]);
            want << page;
        }
    }
    QCOMPARE(want.size(), sheets);
    QCOMPARE(PdfPages(day.pdf), want);
}

void SimoWindowTest::nothingCheckedPrintsNothing() {
    WindowDay day;
    controls(*day.form).clearALL->click();
    controls(*day.form).PrintSimo->click();
    day.form->WaitForJob();
    QCOMPARE(day.errors, QStringList{});
    QVERIFY(day.dir.folder().exists("SimoDump.LST"));
    QCOMPARE(day.ScheduleBytes(), std::string());
    QVERIFY(!QFile::exists(day.pdf));
    QCOMPARE(controls(*day.form).MainMemo->toPlainText(), QString());
}

void SimoWindowTest::checkedBlankEntryMatchesShortLines() {
    WindowDay day;
    const std::string shortLine = "        9:15 -  1";
    // A schedule of its own, taken up by the rebuild after an archive load of the same day.
    {
        std::ofstream out(day.dir.folder().path("SimoDump.LST"), std::ios::binary | std::ios::trunc);
        out << joinCrLf({"        12:20 -  1 Aqu  -  6.0f", shortLine, "        12:25 -  1 Tam  -  5.5f"});
    }
    day.dir.write("Archive/DAY", DayText());
    day.form->setTextAsker(
        [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("DAY")); });
    controls(*day.form).FileMenuLoad->trigger();
    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.form->day().schedule().size(), std::size_t{3});
    controls(*day.form).clearALL->click();
    int blank = -1;
    for (int row = 0; row < controls(*day.form).ReportListBox->count() && blank < 0; ++row)
        if (day.form->day().list().entries[static_cast<std::size_t>(row)].blank()) blank = row;
    QVERIFY(blank >= 0);
    // A blank row takes no mark (the day's schedule for a checked blank entry is the session's
    // test): with nothing checked no schedule line is printed.
    QVERIFY(!controls(*day.form).ReportListBox->model()->setData(controls(*day.form).ReportListBox->indexOfRow(blank),
                                                                 Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!day.form->day().list().entries[static_cast<std::size_t>(blank)].checked);

    controls(*day.form).PrintSimo->click();

    day.form->WaitForJob();

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.ScheduleBytes(), std::string());
    QVERIFY(!QFile::exists(day.pdf));
}

void SimoWindowTest::missingCurrentReportKeepsSchedule() {
    WindowDay day;
    day.CheckTracks({"Tam"});
    const std::vector<std::string> expected = LinesOfTracks(day.Schedule(), {"Tam"});
    QVERIFY(!day.form->day().shownFile().empty());
    std::filesystem::remove(day.form->day().shownFile());

    controls(*day.form).PrintSimo->click();

    day.form->WaitForJob();

    // The schedule has printed; the viewer keeps it and no error interrupts.
    QCOMPARE(day.errors, QStringList{});
    QStringList shown;
    for (const std::string& line : expected) shown << QString::fromStdString(line);
    QCOMPARE(controls(*day.form).MainMemo->toPlainText(), shown.join(QLatin1Char('\n')));
    QCOMPARE(PdfPages(day.pdf).size(), 1);
}

void SimoWindowTest::spinnerCoupling_data() {
    QTest::addColumn<int>("optimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("steps");  // o+ o- m+ m-: one click on an arrow
    QTest::addColumn<int>("wantOptimum");
    QTest::addColumn<int>("wantMaximum");

    // One click moves a value by 4, so two clicks take the optimum from 32 to 40.
    QTest::addRow("optimum below the maximum moves alone") << 32 << 64 << "o+ o+" << 40 << 64;
    // The clicks give 44, 48 and 52; only the third passes the maximum of 48 and carries it along
    // to 52.
    QTest::addRow("optimum pushes the maximum up") << 40 << 48 << "o+ o+ o+" << 52 << 52;
    QTest::addRow("optimum to 64 takes the maximum from 60") << 56 << 60 << "o+ o+" << 64 << 64;
    QTest::addRow("maximum pulls the optimum down") << 52 << 52 << "m-" << 48 << 48;
    // Eight clicks lower the maximum from 64 to 32. The optimum stays at 40 until the maximum
    // drops to 36, then follows it down.
    QTest::addRow("maximum to 32 takes the optimum from 40") << 40 << 64 << "m- m- m- m- m- m- m- m-" << 32 << 32;
    // The first click leaves the optimum at 32, the second lowers the maximum from 36 to 32, and
    // the last two change nothing.
    QTest::addRow("arrows stop at 32") << 32 << 36 << "o- m- m- o-" << 32 << 32;
    QTest::addRow("arrows stop at 64") << 60 << 64 << "m+ o+ o+ m+" << 64 << 64;
}

void SimoWindowTest::spinnerCoupling() {
    QFETCH(int, optimum);
    QFETCH(int, maximum);
    QFETCH(QString, steps);
    QFETCH(int, wantOptimum);
    QFETCH(int, wantMaximum);

    SimoSettings stored{static_cast<std::uint16_t>(optimum), static_cast<std::uint16_t>(maximum), false};
    const SimoSettings before = stored;
    // The dialog writes back into stored when OK is clicked, so stored is declared first and
    // outlives it. Until then the changes are held in working().
    TSimoOpts dialog(stored);
    dialog.show();
    // The clicks below aim at arrow positions, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.OptimumPanel->text(), QString::number(optimum));
    QCOMPARE(dialog.MaximumPanel->text(), QString::number(maximum));

    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TUpDown* spinner = step[0] == QLatin1Char('o') ? dialog.OptimumLines : dialog.MaximumLines;
        // Clicking the centre of an arrow's rectangle sends the step through the spinner's own
        // mouse handling instead of setting a value directly.
        QTest::mouseClick(spinner, Qt::LeftButton, {},
                          (step[1] == QLatin1Char('+') ? spinner->upArrow() : spinner->downArrow()).center());
        // Both panels show what OK would store, and the spinners stand where the panels say.
        QCOMPARE(dialog.OptimumPanel->text(), QString::number(dialog.working().optimum));
        QCOMPARE(dialog.MaximumPanel->text(), QString::number(dialog.working().maximum));
        QCOMPARE(dialog.OptimumLines->value(), int{dialog.working().optimum});
        QCOMPARE(dialog.MaximumLines->value(), int{dialog.working().maximum});
        // Holds after each single click, not just at the end: neither arrow may leave the optimum
        // above the maximum.
        QVERIFY(dialog.working().optimum <= dialog.working().maximum);
    }
    QCOMPARE(int{dialog.working().optimum}, wantOptimum);
    QCOMPARE(int{dialog.working().maximum}, wantMaximum);
    QCOMPARE(stored.optimum, before.optimum);  // nothing stored before OK
    QCOMPARE(stored.maximum, before.maximum);

    QTest::mouseClick(dialog.OK, Qt::LeftButton);
    QCOMPARE(dialog.result(), int{QDialog::Accepted});
    QCOMPARE(int{stored.optimum}, wantOptimum);
    QCOMPARE(int{stored.maximum}, wantMaximum);
}

void SimoWindowTest::closeBoxStoresNothing() {
    WindowDay day;
    auto* dialog = new TSimoOpts(day.form.get());  // as the program creates it
    day.form->attachDialogs(nullptr, nullptr, nullptr, dialog);

    QStringList seen;
    auto look = [&] {
        seen << QStringLiteral("%1/%2/%3")
                    .arg(dialog->OptimumPanel->text(), dialog->MaximumPanel->text(),
                         dialog->x2->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    };
    QTimer::singleShot(0, dialog, [&] {
        look();
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(dialog->OptimumLines, Qt::LeftButton, {}, dialog->OptimumLines->upArrow().center());
        dialog->x2->click();
        look();
        dialog->close();  // the close box
    });
    controls(*day.form).options->click();
    QCOMPARE(day.form->day().scheduleSettings().optimum, std::uint16_t{32});
    QCOMPARE(day.form->day().scheduleSettings().maximum, std::uint16_t{64});
    QCOMPARE(day.form->day().scheduleSettings().twoUp, false);
    QVERIFY(dialog->x2->isChecked());  // the box keeps its state until the next opening

    QTimer::singleShot(0, dialog, [&] {
        look();
        QTest::mouseClick(dialog->OK, Qt::LeftButton);
    });
    controls(*day.form).options->click();
    QCOMPARE(seen, (QStringList{"32/64/off", "48/64/on", "32/64/off"}));
    QCOMPARE(day.form->day().scheduleSettings().optimum, std::uint16_t{32});
    QCOMPARE(day.form->day().scheduleSettings().maximum, std::uint16_t{64});
    QCOMPARE(day.form->day().scheduleSettings().twoUp, false);
}

void SimoWindowTest::keysOnlyAtTheDialogItself_data() {
    QTest::addColumn<QString>("target");  // objectName of the control, or the dialog's
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("optimumPanel");

    const QStringList none;
    QTest::addRow("letter at the dialog")
        << "SimoOpts" << int{Qt::Key_A} << QStringList{"KEYDOWN", "KEYPRESS", "KEYUP"} << "32";
    // Shift produces no character, so no KEYPRESS stands between KEYDOWN and KEYUP.
    QTest::addRow("shift at the dialog") << "SimoOpts" << int{Qt::Key_Shift} << QStringList{"KEYDOWN", "KEYUP"} << "32";
    QTest::addRow("letter at the check box") << "x2" << int{Qt::Key_A} << none << "32";
    QTest::addRow("letter at a spinner") << "OptimumLines" << int{Qt::Key_A} << none << "32";
    QTest::addRow("letter at OK") << "OK" << int{Qt::Key_A} << none << "32";
    // The spinner uses the key itself: the optimum goes from 32 to 36 and the dialog reports
    // nothing.
    QTest::addRow("arrow at a spinner steps it") << "OptimumLines" << int{Qt::Key_Up} << none << "36";
}

void SimoWindowTest::keysOnlyAtTheDialogItself() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(QStringList, messages);
    QFETCH(QString, optimumPanel);

    SimoSettings stored;
    TSimoOpts dialog(stored);
    QStringList shown;
    dialog.messageHook = [&shown](const QString& message) { shown << message; };
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // findChild searches only below the dialog, so the dialog's own name is handled separately.
    QWidget* widget = target == dialog.objectName() ? &dialog : dialog.findChild<QWidget*>(target);
    QVERIFY(widget);
    widget->setFocus();
    // Makes sure that the focus really moved, since a control that refused it would make the row
    // test something else.
    QCOMPARE(dialog.focusWidget(), widget);

    // Sends a press and a release, which is why a letter at the dialog gives both KEYDOWN and
    // KEYUP.
    QTest::keyClick(widget, static_cast<Qt::Key>(key));

    QCOMPARE(shown, messages);
    QCOMPARE(dialog.OptimumPanel->text(), optimumPanel);
    QVERIFY(dialog.isVisible());
}

int main(int argc, char** argv) {
    // Built before the application and destroyed after it, so the session spans the whole life of
    // Qt in this process.
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    SimoWindowTest test;
    // The result is the number of failed tests, so the process ends with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "SimoWindowTest.moc"
