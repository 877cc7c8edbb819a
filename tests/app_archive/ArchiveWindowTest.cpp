// SPDX-License-Identifier: MIT
// Archive save and load and the scratch editor, driven from the main window on real files of a
// temporary working folder.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

#include "app/ArchivePicker.h"
#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "platform/Cp437.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempWorkingFolder.h"
#include "tests/support/WindowTestSupport.h"

using morvanta::test::controls;
using namespace morvanta;
using morvanta::test::dataFile;
using morvanta::test::joinCrLf;
using morvanta::test::TempWorkingFolder;

namespace {

using Lines = std::vector<std::string>;

// The leading form feed and "@" make the line a report's heading, the empty third line checks that
// blank lines survive, and the \xB3 and \xC4 bytes lie outside ASCII, so a wrong character
// conversion shows up in comparisons.
Lines ReportLines(const std::string& name) {
    return {"\f@" + name + " REPORT", "  " + name + " first line \xB3\xC4\xC4", "", "  " + name + " last line"};
}

/// The reports of the archive day, in the order of the day's text (not the list's). B reports
/// are not followed by the default options, so B01GPx is never listed.
const std::vector<std::string> kDayReports = {"X01Aqu", "A01Tam", "A01Aqu", "E01Tam", "B01GPx"};

// Builds the text by joining the reports in kDayReports order. The tests build their expected
// archives from the same joinCrLf(ReportLines(name)) pieces, so a change to ReportLines alters
// input and expectation together.
std::string DayText() {
    std::string text = "Text before the first report\r\n";
    for (const std::string& name : kDayReports) text += joinCrLf(ReportLines(name));
    return text;
}

// Also cuts text longer than the width, so what follows always starts at the same column.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

/// An 80-character odds line with its two fields at positions 70-73 and 75-78.
std::string OddsLine(const std::string& horse, const std::string& a, const std::string& b) {
    // Both fields must be passed exactly four characters wide, such as " 2.0": 69 + 4 + 1 + 4 + 2
    // gives 80. A shorter field would shift the second one out of its columns.
    return Padded(horse, 69) + a + " " + b + "  ";
}

// Padded to 69 and followed by 11 bytes, the header is 80 characters long like the odds lines
// below it.
const std::string kOddsHeader =
    Padded("  # Horse               \xB3 Pace \xB3 Speed", 69) + "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4  ";
const std::string kTableEnd = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 race 3 follows";

/// Every byte a report line may hold, except the line ends, the end-of-text byte and the two
/// marker bytes.
std::string AllBytesLine() {
    std::string line;
    // The counter is an int because a byte-sized one would wrap at 255 and never reach 256. The
    // loop starts at 1, so a zero byte is left out too.
    for (int b = 1; b < 256; ++b)
        if (b != 0x0A && b != 0x0D && b != 0x1A && b != 0x02 && b != 0x0C) line.push_back(static_cast<char>(b));
    return line;
}

/// A rating report with one odds table of four horses, the worked example of a scratch.
Lines OddsReport() {
    // Tests address these lines by index: 4 is the table header, 5 to 8 are the horses, 9 is the
    // table end. Adding or removing a line above the horses breaks those numbers. The "!" in the
    // second line must not count as a scratch mark, since it stands outside the table and the
    // expected result keeps that line.
    return {"\f@A01Aqu RATINGS \xC9\xCD\xCD\xBB",
            "Note! this line is outside any odds table",
            AllBytesLine(),
            "\tA tabbed line and a no-break space:\xFF.",
            kOddsHeader,
            OddsLine("  1 Alpha Caf\x82      \xB3", " 2.0", " 3.0"),
            OddsLine("  2 Bravo Lad       \xB3", " 4.0", " 3.0"),
            OddsLine("  3 Charlie Boy     \xB3", " 1.5", " 2.0"),
            OddsLine("  4 Delta Dawn      \xB3", " 9.0", " 5.0"),
            kTableEnd,
            ""};
}

QString FromCp437(const std::string& bytes) { return QString::fromStdU16String(cp437ToUtf16(bytes)); }

/// The viewer's or editor's text; the plain-text view would show a no-break space as a blank.
QString Shown(const QPlainTextEdit* memo) {
    // The raw text separates blocks with U+2029 rather than a line feed. The replacement below
    // turns that into the "\n" that Joined puts between lines, so the two can be compared
    // directly.
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString Joined(const Lines& lines) {
    QStringList text;
    for (const std::string& line : lines) text << FromCp437(line);
    return text.join(QLatin1Char('\n'));
}

/// The lines as the viewer shows them: a page-break byte (form feed, 0x02) is left out.
QString Viewed(const Lines& lines) {
    QString text = Joined(lines);
    for (const char16_t glyph : {cp437ToUnicode(0x0C), cp437ToUnicode(0x02)}) text.remove(QChar(glyph));
    return text;
}

/// A started day: working folder, main window after its start-up, the error boxes it showed and
/// the input boxes it asked, answered from a script.
struct WindowDay : test::WindowDay {
    TEditForm* edit = nullptr;

    // The base class has finished the form's start-up before the editor is created and attached
    // here. The other three dialog slots get null, so a test that needs one of those dialogs must
    // attach it first.
    explicit WindowDay(const std::string& dayText) : test::WindowDay(dayText) {
        edit = new TEditForm(form.get());
        form->attachDialogs(nullptr, edit, nullptr, nullptr);
    }

    int Row(const std::string& text) const {
        for (std::size_t i = 0; i < form->day().list().entries.size(); ++i)
            if (ListText(form->day().reports(), form->day().list().entries[i]) == text) return static_cast<int>(i);
        return -1;
    }
    void SetChecked(const std::string& text, bool on) {
        const int row = Row(text);
        if (row < 0) throw std::runtime_error("no list entry " + text);
        controls(*form).ReportListBox->model()->setData(controls(*form).ReportListBox->indexOfRow(row),
                                                        on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    /// The list as the user sees it: the report entries with "+" when checked, "-" when not.
    QStringList Marks() const {
        QStringList marks;
        for (int row = 0; row < controls(*form).ReportListBox->count(); ++row) {
            const QModelIndex item = controls(*form).ReportListBox->indexOfRow(row);
            const QString text = item.data().toString();
            if (!text.isEmpty())
                marks << (item.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QLatin1Char('+') : QLatin1Char('-')) +
                             text;
        }
        return marks;
    }
    void Save(const QString& name) {
        answers = {name};
        controls(*form).FileMenuSave->trigger();
    }
    void Load(const QString& name) {
        answers = {name};
        controls(*form).FileMenuLoad->trigger();
    }
    /// Runs the scratch editor; `inEditor` acts in it while it is shown. False when it never was.
    bool Scratch(const std::function<void(TEditForm&)>& inEditor) {
        bool shown = false;
        QTimer::singleShot(0, edit, [this, &shown, inEditor] {
            if (!edit->isVisible()) return;
            shown = true;
            inEditor(*edit);
            if (edit->isVisible()) edit->close();  // a test that forgets must not hang
        });
        controls(*form).MenuEdit->trigger();
        QCoreApplication::processEvents();
        return shown;
    }
};

}  // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void saveAndLoadRoundTrip();
    void nothingCheckedSavesEmptyArchive();
    void saveSkipsMissingReportFiles();
    void loadOfMissingArchiveDoesNothing();
    void saveWithoutArchiveFolderReportsOnce();
    void failedLoadKeepsTextAndList();
    void namesAskedAgain_data();
    void namesAskedAgain();
    void loadPicksFromTheArchiveFolder();
    void cancelledEditLeavesReport();
    void scratchRenormalisesOdds();
    void unmappableCharacterRefused_data();
    void unmappableCharacterRefused();
    void editWithoutReport_data();
    void editWithoutReport();
    void oddsErrorKeepsSavedEdit();
    void openDayFileShowsTheNewDay();
    void openDayFileRefused_data();
    void openDayFileRefused();
};

void ArchiveWindowTest::saveAndLoadRoundTrip() {
    WindowDay day(DayText());
    QCOMPARE(day.Marks(), (QStringList{"+E01Tam", "+A01Aqu", "+A01Tam", "-X01Aqu"}));
    day.SetChecked("X01Aqu", true);
    day.SetChecked("A01Tam", false);

    day.Save(QStringLiteral("DAY1.TXT"));

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.asked, QStringList{"Save File|Save the checked reports as: "});
    // The checked reports in list order; the text before the first report belongs to none, and
    // the unlisted B report is not saved.
    const std::string archived =
        joinCrLf(ReportLines("E01Tam")) + joinCrLf(ReportLines("A01Aqu")) + joinCrLf(ReportLines("X01Aqu"));
    QCOMPARE(day.dir.read("Archive/DAY1.TXT"), archived);

    controls(*day.form).AReport->trigger();  // something else in the viewer
    day.Load(QStringLiteral("day1.txt"));    // found without regard to case

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.dir.read("Morvanta.TXT"), archived);
    // Marks start afresh: every report checked but the X reports.
    QCOMPARE(day.Marks(), (QStringList{"+E01Tam", "+A01Aqu", "-X01Aqu"}));
    QVERIFY(!day.dir.exists("A01Tam"));  // the day's reports were replaced
    QVERIFY(!day.dir.exists("B01GPx"));
    QCOMPARE(day.dir.read("A01Aqu"), joinCrLf(ReportLines("A01Aqu")));
    QCOMPARE(Shown(controls(*day.form).MainMemo), Viewed(ReportLines("E01Tam")));
    QCOMPARE(day.form->day().shownFile(), day.dir.folder().path("E01Tam"));
}

void ArchiveWindowTest::nothingCheckedSavesEmptyArchive() {
    WindowDay day(DayText());
    controls(*day.form).clearALL->click();
    day.Save(QStringLiteral("EMPTY"));
    QCOMPARE(day.dir.read("Archive/EMPTY"), std::string());

    const QString shown = Shown(controls(*day.form).MainMemo);
    day.Load(QStringLiteral("EMPTY"));
    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(controls(*day.form).ReportListBox->count(), 0);
    QCOMPARE(Shown(controls(*day.form).MainMemo), shown);
}

// A01Aqu stays checked in the list while its file is deleted. The save passes over it without an
// error box and writes the other two checked reports; X01Aqu is unchecked by default.
void ArchiveWindowTest::saveSkipsMissingReportFiles() {
    WindowDay day(DayText());
    std::filesystem::remove(day.dir / "A01Aqu");
    day.Save(QStringLiteral("DAY2"));
    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.dir.read("Archive/DAY2"), joinCrLf(ReportLines("E01Tam")) + joinCrLf(ReportLines("A01Tam")));
}

void ArchiveWindowTest::loadOfMissingArchiveDoesNothing() {
    WindowDay day(DayText());
    day.SetChecked("E01Tam", false);
    const QStringList marks = day.Marks();
    const std::string text = day.dir.read("Morvanta.TXT");
    const QString shown = Shown(controls(*day.form).MainMemo);

    day.Load(QStringLiteral("NOSUCH"));

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.asked, QStringList{"Load File|Load Morvanta.TXT from: "});
    QCOMPARE(day.Marks(), marks);
    QCOMPARE(day.dir.read("Morvanta.TXT"), text);
    for (const std::string& name : kDayReports) QVERIFY(day.dir.exists(name));
    QCOMPARE(Shown(controls(*day.form).MainMemo), shown);
}

// The failed save gives one error box in total, not one for each checked report, and does not
// create the missing folder.
void ArchiveWindowTest::saveWithoutArchiveFolderReportsOnce() {
    WindowDay day(DayText());
    std::filesystem::remove_all(day.dir / "Archive");
    day.Save(QStringLiteral("DAY1"));
    QCOMPARE(day.errors.size(), 1);
    QVERIFY(!std::filesystem::exists(day.dir / "Archive"));
    for (const std::string& name : kDayReports) QVERIFY(day.dir.exists(name));
}

void ArchiveWindowTest::failedLoadKeepsTextAndList() {
    WindowDay day(DayText());
    day.Save(QStringLiteral("DAY1"));
    const std::string archived = day.dir.read("Archive/DAY1");
    QVERIFY(!archived.empty());
    // Without the schedule file the cut after the copy fails, once the day's files are joined.
    std::filesystem::remove(day.dir.folder().path("SimoDump.LST"));

    day.Load(QStringLiteral("DAY1"));
    QCOMPARE(day.errors.size(), 1);
    QCOMPARE(day.dir.read("Morvanta.TXT"), archived);
    // The list names no report whose file the load already joined away.
    for (int row = 0; row < controls(*day.form).ReportListBox->count(); ++row) {
        const std::string file = day.form->day().EntryFile(row);
        QVERIFY2(file.empty() || day.dir.folder().exists(file), file.c_str());
    }

    // The close joins what the list names back into the report text: nothing may be lost there.
    day.form->show();
    QVERIFY(day.form->close());
    QCOMPARE(day.errors.size(), 1);
    QCOMPARE(day.dir.read("Morvanta.TXT"), archived);
}

// One answer is used for each box, so the length of the list is also the number of boxes expected,
// and the last answer ends the asking by being accepted, empty or cancelled.
void ArchiveWindowTest::namesAskedAgain_data() {
    QTest::addColumn<bool>("load");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("archive");  // the archive saved or loaded, "" for none

    // The first seven names are refused and the eighth is taken. They include 11 characters before
    // the dot, nothing before it, four characters after it, two dots, a blank, a plus sign and a
    // non-ASCII character.
    QTest::addRow("save asks until a valid name")
        << false << QStringList{"TOOLONGNAME.TXT", ".TXT", "A.TEXT", "A.B.C", "MY DAY", "A+B", "DAY\u20AC", "DAY1.TXT"}
        << "DAY1.TXT";
    QTest::addRow("save stops at an empty answer") << false << QStringList{"A.TEXT", ""} << "";
    QTest::addRow("save stops when cancelled") << false << QStringList{"A|B", "<cancel>"} << "";
    // A name ending in a dot, with nothing after it, is accepted and used as it stands.
    QTest::addRow("load asks until a valid name") << true << QStringList{"A.B.C", "DAY."} << "DAY.";
    QTest::addRow("load stops when cancelled") << true << QStringList{"<cancel>"} << "";
}

void ArchiveWindowTest::namesAskedAgain() {
    QFETCH(bool, load);
    QFETCH(QStringList, answers);
    QFETCH(QString, archive);

    WindowDay day(DayText());
    const std::string saved = joinCrLf(ReportLines("A01Aqu"));
    if (load) day.dir.write("Archive/DAY.", saved);
    const std::string text = day.dir.read("Morvanta.TXT");
    const qsizetype asks = answers.size();
    day.answers = answers;

    load ? controls(*day.form).FileMenuLoad->trigger() : controls(*day.form).FileMenuSave->trigger();

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.asked.size(), asks);
    const QString title = load ? QStringLiteral("Load File|") : QStringLiteral("Save File|");
    const QString prompt =
        load ? QStringLiteral("Load Morvanta.TXT from: ") : QStringLiteral("Save the checked reports as: ");
    // The first box asks plainly; each box after a refusal names the refused name and why.
    for (qsizetype i = 0; i < day.asked.size(); ++i) {
        const QString& asked = day.asked[i];
        if (i == 0) {
            QCOMPARE(asked, title + prompt);
            continue;
        }
        QVERIFY2(asked.startsWith(title + QStringLiteral("\u201C") + answers[i - 1] +
                                  QStringLiteral("\u201D cannot be an archive name: ")),
                 qPrintable(asked));
        QVERIFY2(asked.endsWith(QStringLiteral(".\n\n") + prompt), qPrintable(asked));
    }
    if (load) {
        QCOMPARE(day.dir.read("Morvanta.TXT"), archive.isEmpty() ? text : saved);
    } else {
        QStringList files = QDir(QString::fromStdString((day.dir / "Archive").string())).entryList(QDir::Files);
        QCOMPARE(files, archive.isEmpty() ? QStringList{} : QStringList{archive});
    }
}

// Each step acts in the next "Load File" box as it is shown; a box a step leaves open (a check
// in it failed) is cancelled. Counts the boxes shown.
std::shared_ptr<std::size_t> inPickers(std::vector<std::function<void(TArchivePicker&)>> steps) {
    auto shown = std::make_shared<std::size_t>(0);
    auto chain = std::make_shared<std::function<void(std::size_t)>>();
    // The chain holds itself only weakly: the watcher waiting for the next box keeps it alive,
    // and it is freed with the last one.
    std::weak_ptr<std::function<void(std::size_t)>> weak = chain;
    *chain = [weak, shown, steps](std::size_t i) {
        const auto self = weak.lock();
        if (!self || i >= steps.size()) return;
        test::whenModalShown([self, shown, steps, i](QWidget* box) {
            ++*shown;
            (*self)(i + 1);  // watching for the box asked again once this one is answered
            auto* picker = qobject_cast<TArchivePicker*>(box);
            if (picker) steps[i](*picker);
            if (box->isVisible()) box->close();
        });
    };
    (*chain)(0);
    return shown;
}

// Archive -> Load offers the files of the Archive folder a name could be: a pick loads it, a
// name typed in any case still finds its archive, one that stands nowhere is an outcome in the
// status bar, and a name no archive can have is asked again with the reason.
void ArchiveWindowTest::loadPicksFromTheArchiveFolder() {
    WindowDay day(DayText());
    day.SetChecked("X01Aqu", true);
    day.Save(QStringLiteral("DAY1.TXT"));
    const std::string archived = day.dir.read("Archive/DAY1.TXT");
    day.dir.write("Archive/zeta", joinCrLf(ReportLines("A01Aqu")));
    day.dir.write("Archive/two words", joinCrLf(ReportLines("A01Aqu")));  // no name a load takes
    // Named in code page 437 bytes, as a subscriber's older installation names its files.
    day.dir.write(
        "Archive/M\x9A"
        "LLER",
        joinCrLf(ReportLines("E01Tam")));
    std::filesystem::create_directory(day.dir / "Archive/kept");
    day.form->setTextAsker({});
    const QLabel* outcome = controls(*day.form).OutcomeLabel;

    QStringList listed;
    auto shown = inPickers({[&](TArchivePicker& picker) {
        QCOMPARE(picker.windowTitle(), QStringLiteral("Load File"));
        for (int i = 0; i < picker.list->count(); ++i) listed << picker.list->item(i)->text();
        QVERIFY(picker.name->hasFocus());
        QTest::keyClick(picker.name, Qt::Key_Tab);  // into the list, at its first archive
        QVERIFY(picker.list->hasFocus());
        QCOMPARE(picker.name->text(), QStringLiteral("DAY1.TXT"));
        QTest::keyClick(picker.list, Qt::Key_End);
        QCOMPARE(picker.name->text(), QStringLiteral("zeta"));
        QTest::keyClick(picker.list, Qt::Key_Home);
        QCOMPARE(picker.name->text(), QStringLiteral("DAY1.TXT"));
        QTest::keyClick(picker.list, Qt::Key_Return);
    }});
    controls(*day.form).FileMenuLoad->trigger();
    QCOMPARE(*shown, std::size_t{1});
    QCOMPARE(listed, (QStringList{"DAY1.TXT", QStringLiteral("M\u00DCLLER"), "zeta"}));
    QCOMPARE(day.dir.read("Morvanta.TXT"), archived);
    QVERIFY2(outcome->text().startsWith(QStringLiteral("Loaded the archive Archive/DAY1.TXT")),
             qPrintable(outcome->text()));

    // Typed: the list follows the name as far as it goes, and the name in another case loads.
    shown = inPickers({[&](TArchivePicker& picker) {
        QTest::keyClicks(picker.name, QStringLiteral("ZE"));
        QCOMPARE(picker.list->currentItem() ? picker.list->currentItem()->text() : QString(), QStringLiteral("zeta"));
        QTest::keyClicks(picker.name, QStringLiteral("TA"));
        QTest::keyClick(picker.name, Qt::Key_Return);
    }});
    controls(*day.form).FileMenuLoad->trigger();
    QCOMPARE(*shown, std::size_t{1});
    QCOMPARE(day.dir.read("Morvanta.TXT"), joinCrLf(ReportLines("A01Aqu")));

    // The name no typing could give, picked, loads its file by its bytes.
    shown = inPickers({[&](TArchivePicker& picker) {
        QTest::keyClicks(picker.name, QStringLiteral("m"));
        QCOMPARE(picker.list->currentRow(), 1);
        QTest::keyClick(picker.name, Qt::Key_Tab);
        QTest::keyClick(picker.list, Qt::Key_Return);
    }});
    controls(*day.form).FileMenuLoad->trigger();
    QCOMPARE(*shown, std::size_t{1});
    QCOMPARE(day.dir.read("Morvanta.TXT"), joinCrLf(ReportLines("E01Tam")));
    QCOMPARE(controls(*day.form).RaceDate->text(), QStringLiteral("Archive M\u00DCLLER"));

    // A name no archive can have is asked again; one that stands nowhere loads nothing.
    const std::string before = day.dir.read("Morvanta.TXT");
    QString askedAgain;
    shown = inPickers({[&](TArchivePicker& picker) {
                           picker.name->setText(QStringLiteral("A.B.C"));
                           QTest::keyClick(picker.name, Qt::Key_Return);
                       },
                       [&](TArchivePicker& picker) {
                           askedAgain = picker.prompt->text();
                           QCOMPARE(picker.name->text(), QStringLiteral("A.B.C"));
                           picker.name->setText(QStringLiteral("NOSUCH"));
                           QTest::keyClick(picker.name, Qt::Key_Return);
                       }});
    controls(*day.form).FileMenuLoad->trigger();
    QCOMPARE(*shown, std::size_t{2});
    QVERIFY2(askedAgain.startsWith(QStringLiteral("\u201CA.B.C\u201D cannot be an archive name: ")),
             qPrintable(askedAgain));
    QCOMPARE(outcome->text(), QStringLiteral("There is no archive NOSUCH in the Archive folder: nothing was loaded"));
    QCOMPARE(day.dir.read("Morvanta.TXT"), before);

    // Cancelled, nothing happens.
    shown = inPickers({[&](TArchivePicker& picker) { picker.reject(); }});
    controls(*day.form).FileMenuLoad->trigger();
    QCOMPARE(*shown, std::size_t{1});
    QCOMPARE(day.dir.read("Morvanta.TXT"), before);
    QCOMPARE(day.errors, QStringList{});
}

// Replaces the entire text and then closes the window without OK. The report file must stay byte
// for byte the same, with no error box.
void ArchiveWindowTest::cancelledEditLeavesReport() {
    WindowDay day(joinCrLf(OddsReport()));
    const std::string before = day.dir.read("A01Aqu");
    const bool shown = day.Scratch([](TEditForm& edit) {
        edit.EditMemo->selectAll();
        QTest::keyClicks(edit.EditMemo, "all gone");
        edit.close();  // the close box
    });
    QVERIFY(shown);
    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(day.dir.read("A01Aqu"), before);
}

void ArchiveWindowTest::scratchRenormalisesOdds() {
    WindowDay day(joinCrLf(OddsReport()));
    day.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(day.form.get()));
    // A guide on show first, then the report from the list: the editor takes the report on show.
    controls(*day.form).AReport->trigger();
    controls(*day.form).ReportListBox->setCurrentRow(-1);
    controls(*day.form).ReportListBox->setCurrentRow(day.Row("A01Aqu"));
    const std::filesystem::path current = day.form->day().shownFile();
    QCOMPARE(current.filename().string(), "A01Aqu");

    QString inEditor;
    const bool shown = day.Scratch([&inEditor](TEditForm& edit) {
        inEditor = Shown(edit.EditMemo);
        // "!" typed at the start of the third horse's line scratches it.
        edit.EditMemo->setTextCursor(QTextCursor(edit.EditMemo->document()->findBlockByNumber(7)));
        QTest::keyClicks(edit.EditMemo, "!");
        QTest::mouseClick(edit.EditOK, Qt::LeftButton);
    });
    QVERIFY(shown);
    QCOMPARE(day.errors, QStringList{});
    QVERIFY(inEditor.contains(QStringLiteral("\u2500\u2500\u252C\u2500\u2500\u2500\u2500\u252C\u2500")));
    QVERIFY(inEditor.contains(QStringLiteral("Caf\u00E9")));
    // The form feed opening the report shows as a mark, not as a letter, and comes back as the
    // form feed below.
    QVERIFY(!inEditor.contains(QChar(0x2640)));
    QCOMPARE(inEditor.count(QChar::ObjectReplacementCharacter), 1);

    // The worked example: chances 1/3 + 1/5 + 1/10 and 1/4 + 1/4 + 1/6 shared out again; the
    // scratched line is gone and every other byte is as it was.
    Lines want = OddsReport();
    want[5] = OddsLine("  1 Alpha Caf\x82      \xB3", "  .9", " 1.7");
    want[6] = OddsLine("  2 Bravo Lad       \xB3", " 2.2", " 1.7");
    want[8] = OddsLine("  4 Delta Dawn      \xB3", " 5.3", " 3.0");
    want.erase(want.begin() + 7);
    QCOMPARE(day.dir.read("A01Aqu"), joinCrLf(want));
    QVERIFY(!day.dir.exists("Morvanta.TMP"));
    QCOMPARE(day.dir.read("A0~Aqu"), joinCrLf(OddsReport()));  // the shadow copy is not edited

    QCOMPARE(Shown(controls(*day.form).MainMemo), Viewed(want));
    QCOMPARE(day.form->day().shownFile(), current);
    QCOMPARE(day.form->focusWidget(), static_cast<QWidget*>(controls(*day.form).ReportListBox));
}

void ArchiveWindowTest::unmappableCharacterRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");

    QTest::addRow("euro sign") << QStringLiteral("\u20AC") << QStringLiteral("U+20AC");
    // This character takes two UTF-16 units. The message must give the combined code point and the
    // selection must cover both units, not one half.
    QTest::addRow("character beyond 16 bits") << QString::fromUcs4(U"\U0001F600") << QStringLiteral("U+1F600");
    // The arrow does have a CP437 byte, 0x1A, but that byte ends the text, so writing it would cut
    // the report short. It is refused like a character with no byte at all.
    QTest::addRow("the glyph of the end-of-text byte") << QStringLiteral("\u2192") << QStringLiteral("U+2192");
}

void ArchiveWindowTest::unmappableCharacterRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, code);

    WindowDay day(joinCrLf(OddsReport()));
    const std::string before = day.dir.read("A01Aqu");
    bool stayedOpen = false;
    QString selected;
    const bool shown = day.Scratch([&](TEditForm& edit) {
        QTextCursor cursor(edit.EditMemo->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(QStringLiteral(" scratched ") + typed);
        // The cursor goes back to the start with nothing selected, so the selection read below can
        // only come from the OK click.
        edit.EditMemo->setTextCursor(QTextCursor(edit.EditMemo->document()));
        QTest::mouseClick(edit.EditOK, Qt::LeftButton);
        // The results are stored and checked after Scratch returns. A failed QVERIFY inside the
        // lambda would leave only the lambda, and the window has to be examined before it is
        // closed.
        stayedOpen = edit.isVisible();
        selected = edit.EditMemo->textCursor().selectedText();
        edit.close();
    });
    QVERIFY(shown);
    QVERIFY(stayedOpen);
    QCOMPARE(selected, typed);
    QCOMPARE(day.errors.size(), 1);
    QVERIFY2(day.errors[0].contains(typed) && day.errors[0].contains(code), qPrintable(day.errors[0]));
    QCOMPARE(day.dir.read("A01Aqu"), before);
}

void ArchiveWindowTest::editWithoutReport_data() {
    QTest::addColumn<QString>("selection");
    QTest::addRow("a guide on show") << "guide";
    QTest::addRow("a guide on show, a report selected") << "guide, selected";
    QTest::addRow("the report file is gone") << "gone";
}

void ArchiveWindowTest::editWithoutReport() {
    QFETCH(QString, selection);

    WindowDay day(DayText());
    const std::string text = day.dir.read("Morvanta.TXT");
    if (selection.startsWith(QLatin1String("guide"))) {
        if (selection.endsWith(QLatin1String("selected")))
            controls(*day.form).ReportListBox->setCurrentRow(day.Row("A01Tam"));
        controls(*day.form).AReport->trigger();  // the list's entry stays selected, not on show
    } else {
        controls(*day.form).ReportListBox->setCurrentRow(day.Row("A01Tam"));
        std::filesystem::remove(day.dir / "A01Tam");
    }
    const QString shown = Shown(controls(*day.form).MainMemo);

    QVERIFY(!day.Scratch([](TEditForm&) {}));

    // Nothing to edit is said in the status bar; a report file that is gone is a failure.
    if (selection == QLatin1String("gone")) {
        QCOMPARE(day.errors.size(), 1);
    } else {
        QCOMPARE(day.errors, QStringList{});
        QVERIFY2(controls(*day.form).OutcomeLabel->text().startsWith(QStringLiteral("No report is on show")),
                 qPrintable(controls(*day.form).OutcomeLabel->text()));
    }
    QCOMPARE(Shown(controls(*day.form).MainMemo), shown);
    QCOMPARE(day.dir.read("Morvanta.TXT"), text);
    for (const std::string& name : kDayReports) QCOMPARE(day.dir.exists(name), name != "A01Tam" || selection != "gone");
    QVERIFY(!day.dir.exists("Morvanta.TMP"));
}

void ArchiveWindowTest::oddsErrorKeepsSavedEdit() {
    const Lines report = {"\f@A01Aqu RATINGS", kOddsHeader, OddsLine("  1 Alpha", " 2.0", " 3.0"),
                          OddsLine("  2 Bravo", " ?.5", " 3.0"), kTableEnd};
    WindowDay day(joinCrLf(report));
    const bool shown = day.Scratch([](TEditForm& edit) {
        edit.EditMemo->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit.EditMemo, "Late change noted");
        QTest::mouseClick(edit.EditOK, Qt::LeftButton);
    });
    QVERIFY(shown);

    Lines saved = report;
    saved.push_back("Late change noted");
    QCOMPARE(day.errors.size(), 1);
    QVERIFY2(day.errors[0].contains(QStringLiteral("Line 4")), qPrintable(day.errors[0]));
    QCOMPARE(day.dir.read("A01Aqu"), joinCrLf(saved));
    QCOMPARE(Shown(controls(*day.form).MainMemo), Viewed(saved));
}

void ArchiveWindowTest::openDayFileShowsTheNewDay() {
    WindowDay day(DayText());
    QCOMPARE(controls(*day.form).FileMenuOpenDay->text(), QStringLiteral("&Open Day File\u2026"));
    const std::string next = joinCrLf(ReportLines("E01Pim")) + joinCrLf(ReportLines("A01Pim"));
    day.dir.write("Data/next.dat", dataFile(next, 19100));
    day.form->setDayFileChooser(
        [&] { return std::optional<QString>(QString::fromStdString((day.dir / "Data/next.dat").string())); });

    controls(*day.form).FileMenuOpenDay->trigger();

    QCOMPARE(day.errors, QStringList{});
    QCOMPARE(controls(*day.form).RaceDate->text(), QStringLiteral("Sun 15-Mar-2026"));
    QCOMPARE(day.Marks(), (QStringList{"+E01Pim", "+A01Pim"}));
    QCOMPARE(Shown(controls(*day.form).MainMemo), Viewed(ReportLines("E01Pim")));
    QVERIFY(!day.dir.exists("A01Tam"));  // the old day's reports went back into its text
    QCOMPARE(day.dir.read("E01Pim"), joinCrLf(ReportLines("E01Pim")));
    QCOMPARE(day.dir.read("Data/Morvanta.DAT"), dataFile(next, 19100));
}

void ArchiveWindowTest::openDayFileRefused_data() {
    QTest::addColumn<QString>("chosen");  // below the working folder; "<cancel>" cancels
    QTest::addColumn<int>("boxes");
    QTest::addRow("cancelled") << "<cancel>" << 0;
    QTest::addRow("too short") << "Data/short.DAT" << 1;
    QTest::addRow("a folder") << "Archive" << 1;
    // This file is built by dataFile just like a good one, but its text has no report heading, so
    // it is refused for its content and not its length.
    QTest::addRow("no report in it") << "Data/blank.DAT" << 1;
}

void ArchiveWindowTest::openDayFileRefused() {
    QFETCH(QString, chosen);
    QFETCH(int, boxes);
    WindowDay day(DayText());
    day.dir.write("Data/short.DAT", "short");
    day.dir.write("Data/blank.DAT", dataFile("no report here\r\n", 19100));
    const QStringList marks = day.Marks();
    const QString shown = Shown(controls(*day.form).MainMemo);
    day.form->setDayFileChooser([&]() -> std::optional<QString> {
        if (chosen == QLatin1String("<cancel>")) return std::nullopt;
        return QString::fromStdString((day.dir / chosen.toStdString()).string());
    });

    controls(*day.form).FileMenuOpenDay->trigger();

    QCOMPARE(day.errors.size(), boxes);
    QCOMPARE(day.Marks(), marks);
    QCOMPARE(Shown(controls(*day.form).MainMemo), shown);
    QCOMPARE(controls(*day.form).RaceDate->text(), QStringLiteral("Race Date"));
    QVERIFY(day.dir.exists("A01Tam"));
    QVERIFY(!day.dir.exists("Data/Morvanta.DAT"));
}

int main(int argc, char** argv) {
    // Created before the application object and therefore destroyed after it, so the session
    // covers the application's whole life. Keep this order.
    morvanta::test::PrivateSession session;
    QApplication app(argc, argv);
    ArchiveWindowTest test;
    // Passing the arguments on lets a single test be run by naming it on the command line; the
    // result is nonzero when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "ArchiveWindowTest.moc"
