// SPDX-License-Identifier: MIT
// PRINT, the output modes, current-view printing and the PCL printer dialog, in the real main
// window: system-printer jobs go to a PDF file, PCL jobs to raw queues of a private print server.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTime>

#include "app/MainForm.h"
#include "app/PrinterXForm.h"
#include "platform/TextLines.h"
#include "app/PrintStackLoader.h"
#include "print/Backends.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/PrivateCups.h"

using namespace morvanta;
using namespace morvanta::test;

namespace {

// Drives the main window through its controls and checks what comes out: the text of a PDF for
// system-printer modes, the bytes a raw queue received for PCL modes. Each test opens a window on
// a fresh sample day, starts a job, waits with WaitForJob, then looks at the panel, the stored
// counter and the output. PCL output is compared with a stream built by calling the back end
// directly. The print server and its two queues are made once in main and serve the whole run, so
// tests count a queue's jobs before they print.
PrivateCups* printServer = nullptr;
// The folders the two raw queues deliver to, filled in by main from addRawQueue before the tests
// start.
std::filesystem::path laserJobs;  // the default queue
std::filesystem::path otherJobs;

// The checked reports after start-up, in list order: B, then E, then A columns; X unchecked.
const std::vector<std::string> kCheckedAtStart = {"B01Aqu", "E01Aqu", "E01Tam", "A01Aqu", "A01Bel", "A01Tam"};

// Takes the bytes as Latin-1 with an explicit length, so the view needs no terminating null.
QString q(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The queue must already be installed, because it is found by name in the installed list and
// chosen by its index there. Reading the name back proves that the index meant the same printer to
// the print stack.
void selectQueue(const QString& name) {
    const int index = static_cast<int>(printStack().installedPrinters().indexOf(name));
    QVERIFY2(index >= 0, qPrintable(name));
    printStack().setCurrentPrinterIndex(index);
    QCOMPARE(QString::fromStdString(printStack().currentPrinterName()), name);
}

// Asking for zero jobs gives the list as it stands. Tests take this number before printing and
// then wait for one more, since the queues outlive the single test and may hold jobs of earlier
// ones.
std::size_t jobCount(const std::filesystem::path& queue) { return PrivateCups::waitForJobs(queue, 0, {}).size(); }

// The newest job of `queue` once there are `count`.
std::string waitForJob(const std::filesystem::path& queue, std::size_t count) {
    // Too few jobs after the wait give an empty string, which callers take to mean that nothing
    // arrived.
    const auto jobs = PrivateCups::waitForJobs(queue, count);
    if (jobs.size() < count) return {};
    return readFileBytes(jobs.back());
}

// The parts of a job stamp as text: the weekday digit '1' to '7' in Qt's numbering (Monday is 1),
// the time as HH:mm:ss, and the counter with its four digits, so leading zeros can be checked.
struct Stamp {
    char weekday = 0;
    std::string time;
    std::string counter;
};

// The stamp after "ID: <code>" in printed text: exactly as written, or (from a PDF's text
// layer, which may change the spacing) with any run of spaces between its parts.
bool findStamp(const QString& text, const std::string& idCode, Stamp& stamp, bool exact = false) {
    // With code A1AQ, "ID: A1AQ    3 14:05:09  0042" fits both patterns and gives '3', "14:05:09"
    // and "0042". The exact one insists on four spaces before the weekday, one after it and two
    // before the counter. The code goes into the expression unescaped, so it must hold no special
    // characters.
    const QString pattern = exact ? QStringLiteral("ID: %1    ([1-7]) (\\d\\d:\\d\\d:\\d\\d)  (\\d{4})")
                                  : QStringLiteral("ID: %1 +([1-7]) +(\\d\\d:\\d\\d:\\d\\d) +(\\d{4})");
    const QRegularExpression re(pattern.arg(q(idCode)));
    const auto match = re.match(text);
    // Without a match `stamp` keeps what it held, so callers must check the result before reading
    // it.
    if (!match.hasMatch()) return false;
    stamp.weekday = match.captured(1).at(0).toLatin1();
    stamp.time = match.captured(2).toStdString();
    stamp.counter = match.captured(3).toStdString();
    return true;
}

// The PCL stream the job should have sent: the same report files stamped and laid out by the
// back end in a folder of its own.
std::string expectedPcl(const TempWorkingFolder& day, const std::vector<std::string>& files, const std::string& stamp,
                        char letter, bool legal, bool duplex) {
    // A separate folder keeps these print files apart from those of the window's own job, whose
    // absence the tests check in `day`.
    TempWorkingFolder scratch;
    for (const std::string& file : files)
        if (day.exists(file)) scratch.write(file, day.read(file));
    // Order matters: PrintPCL is given Morvanta.PRN by name, so the print file has to be written
    // first, and the finished stream is then read from Morvanta.PCL. An empty `stamp` stands for a
    // current-view job.
    WritePrintFile(scratch.folder(), files, stamp);
    PrintPCL(scratch.folder(), "Morvanta.PRN", letter, legal, duplex);
    return scratch.read("Morvanta.PCL");
}

}  // namespace

// Qt Test calls init before and cleanup after each data row, so every row works on its own folder.
// A slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending.
class PrintWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempWorkingFolder> day;
    std::unique_ptr<ErrorBoxes> errors;
    std::filesystem::path pdf;

    // The first character of `settings` is a hex digit holding the output flags: the mode in the
    // low three bits, legal paper in bit 3. "27" is therefore mode 2 and "D7" is 13 = 8 + 5, mode
    // 5 on legal. The day is written first because the window takes its options from it at
    // start-up.
    Window open(std::string_view settings = "27") {
        writeSampleDay(*day, "AXEB", settings);
        return openWindow(*day);
    }
    // To be called before the job starts. The path has to be set anew in each test, since init
    // works out a new one from that test's folder.
    void printToPdf() {
        printStack().programPrinter().setOutputFormat(QPrinter::PdfFormat);
        printStack().programPrinter().setOutputFileName(QString::fromStdString(pdf.string()));
    }

private slots:
    void init() {
        day = std::make_unique<TempWorkingFolder>();
        errors = std::make_unique<ErrorBoxes>();
        pdf = day->root().parent_path() / "job.pdf";
        // Earlier tests may leave another queue current, as the dialog test leaves "Other", so
        // each one starts from the default again.
        selectQueue(QStringLiteral("Laser"));
    }
    // An error box that a test did not expect fails it here. A test that does expect one must
    // check and clear the messages itself, as failedSpool does.
    void cleanup() {
        QVERIFY2(errors->messages.isEmpty(), qPrintable(errors->messages.join(QLatin1Char('\n'))));
        errors.reset();
        day.reset();
    }

    // A system-printer job: every checked report whose file exists, stamped; the deleted one
    // passed over; the unchecked X report left out; the counter advanced and stored.
    void systemPrinterJobStampsCheckedReports() {
        Window w = open("27");
        // Deleted only after the window is open, so the report is still in the list and checked
        // when PRINT is clicked.
        std::filesystem::remove(day->root() / "A01Bel");
        printToPdf();
        const QDate before = QDate::currentDate();
        const QTime start = QTime::currentTime();
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        const QTime end = QTime::currentTime();

        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("-OK-"));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        checkPrintFilesGone(*day);
        // The file stores the plain number, "1", while the counter's text is padded to "0001".
        QCOMPARE(day->read("Exec/Morvanta.JOB"), crlf({"1"}));
        QCOMPARE(w.form->day().jobCounter().text(), std::string("0001"));

        const QString text = pdfTextOf(pdf);
        QVERIFY2(!text.isEmpty(), "no PDF was printed");
        for (const SampleReport& report : sampleReports()) {
            const bool printed = report.name != "A01Bel" && report.name != "X01Aqu";
            QCOMPARE(text.contains(q(report.token)), printed);
            if (!printed) continue;
            Stamp stamp;
            QVERIFY2(findStamp(text, report.idCode, stamp), report.name.c_str());
            QCOMPARE(stamp.counter, std::string("0001"));
            const int weekday = stamp.weekday - '0';
            // Two weekdays are accepted because midnight may pass between the click and this
            // check.
            QVERIFY(weekday == before.dayOfWeek() || weekday == QDate::currentDate().dayOfWeek());
            const QTime at = QTime::fromString(q(stamp.time), QStringLiteral("HH:mm:ss"));
            QVERIFY(at.isValid());
            // The stamp has whole seconds, so the start is cut down to its second: a job begun at
            // 10:15:30.750 may rightly be stamped 10:15:30. If midnight fell between the two
            // readings, `start` is greater than `end` and the comparison is skipped.
            if (start <= end) QVERIFY(at >= start.addMSecs(-start.msec()) && at <= end);
            // Another line with the same ID text must come through untouched, which shows that the
            // stamp does not go on every match.
            QVERIFY(text.contains(QStringLiteral("ID: ") + q(report.idCode) + QStringLiteral(" stays as it is")));
        }
        // These words follow the ID in an unstamped report, as the current-view test sees them;
        // the stamp has to replace them rather than stand beside them.
        QVERIFY(!text.contains(QStringLiteral("old tail")));
    }

    // With no report checked, PRINT must use up no job number: the panel keeps its four blanks and
    // no counter file appears. WaitForJob must also return when no job was started.
    void nothingCheckedDoesNothing() {
        Window w = open("27");
        printToPdf();
        controls(*w.form).clearALL->click();
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("    "));
        QVERIFY(!day->exists("Exec/Morvanta.JOB"));
        QVERIFY(!std::filesystem::exists(pdf));
        checkPrintFilesGone(*day);
    }

    void counterSurvivesRuns_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The counter has four digits, so the number after 9999 is 0000, and the next run carries
        // on with 0001.
        QTest::addRow("wraps from 9999") << "9999"
                                         << "0000"
                                         << "0001";
        QTest::addRow("from 41") << "41"
                                 << "0042"
                                 << "0043";
        // A stored number out of range is not cut to its last digits: 12000 gives 0001 as the next
        // job, not 2001.
        QTest::addRow("above 9999 counts as 0") << "12000"
                                                << "0001"
                                                << "0002";
    }
    void counterSurvivesRuns() {
        QFETCH(QString, stored);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Written before the first window opens; the second pass has only what the first run
        // stored to go on.
        day->write("Exec/Morvanta.JOB", crlf({stored.toStdString()}));
        for (const QString& expected : {first, second}) {
            // Each pass is one run of the program on the same folder, ended by its close handler.
            Window w = open("27");
            printToPdf();
            // Removes the first run's PDF, so that a second job that printed nothing cannot pass
            // on the old text.
            std::filesystem::remove(pdf);
            controls(*w.form).PrintButton->click();
            w.form->WaitForJob();
            Stamp stamp;
            QVERIFY(findStamp(pdfTextOf(pdf), "A1AQ", stamp));
            QCOMPARE(QString::fromStdString(stamp.counter), expected);
            QCOMPARE(QString::fromStdString(w.form->day().jobCounter().text()), expected);
            QVERIFY(w.form->close());
        }
        // Stored without leading zeros: "0043" becomes 43 and is expected in the file as "43".
        QCOMPARE(day->read("Exec/Morvanta.JOB"), crlf({std::to_string(second.toInt())}));
    }

    // The spin box holds 7 - mode, so the up arrow lowers the mode. Mode 0 stands at value 7, and
    // one step up wraps to value 0, which is mode 7.
    void modeSpinner_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("step");  // +1: up arrow, -1: down arrow
        QTest::addColumn<bool>("legalBox");
        QTest::addColumn<bool>("duplexBox");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("flags");
        QTest::addRow("mode 0 down gives 1") << "07" << -1 << false << false << 1 << "WIN  *reserved*" << 1;
        QTest::addRow("mode 0 up wraps to 7") << "07" << +1 << false << false << 7 << "PCL Landscape 6pt" << 7;
        QTest::addRow("mode 7 down wraps to 0") << "77" << -1 << false << false << 0 << "WIN Portrait 9pt" << 0;
        QTest::addRow("mode 3 up gives 2") << "37" << +1 << false << false << 2 << "WIN Portrait 7pt" << 2;
        QTest::addRow("mode 2 down gives 3") << "27" << -1 << false << false << 3 << "WIN Landscape 7pt" << 3;
        QTest::addRow("mode 5 up gives 4") << "57" << +1 << false << false << 4 << "PCL Portrait 10pt" << 4;
        QTest::addRow("mode 4 down gives 5") << "47" << -1 << false << false << 5 << "PCL  *reserved*" << 5;
        QTest::addRow("mode 7 up gives 6") << "77" << +1 << false << false << 6 << "PCL Portrait 6pt" << 6;
        // Mode 2 steps up to 1, and the Legal box adds 8, giving flags 9.
        QTest::addRow("Legal sets bit 3") << "27" << +1 << true << false << 1 << "WIN  *reserved*" << 9;
        // Mode 5 steps down to 6, and the Duplex box adds 16, giving flags 22.
        QTest::addRow("Duplex sets bit 4") << "57" << -1 << false << true << 6 << "PCL Portrait 6pt" << 22;
        // The file's D is 13, mode 5 with legal. The step takes legal from the unchecked box
        // instead, so mode 4 leaves flags of just 4.
        QTest::addRow("unchecked Legal clears the file's")
            << "D7" << +1 << false << false << 4 << "PCL Portrait 10pt" << 4;
    }
    void modeSpinner() {
        QFETCH(QString, settings);
        QFETCH(int, step);
        QFETCH(bool, legalBox);
        QFETCH(bool, duplexBox);
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(int, flags);
        Window w = open(settings.toStdString());
        // Both boxes are set before the step, because it is the step that carries them into the
        // output options.
        w.printerX->LegalBox->setChecked(legalBox);
        w.printerX->DuplexBox->setChecked(duplexBox);
        // Disabled by hand, so that finding it enabled at the end proves the step did it.
        controls(*w.form).PrintButton->setEnabled(false);
        if (step > 0)
            controls(*w.form).FontSelect->stepUp();
        else
            controls(*w.form).FontSelect->stepDown();
        QCOMPARE(w.form->day().output().mode, mode);
        QCOMPARE(controls(*w.form).FontSelect->value(), 7 - mode);
        // The label shows five blanks and then the name padded to 24 characters.
        QCOMPARE(controls(*w.form).SpinFont->text(), QStringLiteral("     ") + name.leftJustified(24));
        QCOMPARE(int(w.form->day().options().flags), flags);
        QCOMPARE(w.form->day().output().legal, legalBox);
        QCOMPARE(w.form->day().output().duplex, duplexBox);
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
    }

    void flagsAtStartUp_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<QString>("name");
        // 13 is 8 + 5: legal paper and mode 5.
        QTest::addRow("D7: flags 13") << "D7" << 5 << true << "PCL  *reserved*";
        QTest::addRow("27: the defaults") << "27" << 2 << false << "WIN Portrait 7pt";
        QTest::addRow("F0: mode 7, legal") << "F0" << 7 << true << "PCL Landscape 6pt";
        QTest::addRow("3: one digit") << "3" << 3 << false << "WIN Landscape 7pt";
        // B is 11 = 8 + 3, so legal and mode 3. A single hex digit has no room for duplex in bit
        // 4, which therefore starts off.
        QTest::addRow("B9: duplex is never stored") << "B9" << 3 << true << "WIN Landscape 7pt";
    }
    void flagsAtStartUp() {
        QFETCH(QString, settings);
        QFETCH(int, mode);
        QFETCH(bool, legal);
        QFETCH(QString, name);
        Window w = open(settings.toStdString());
        QCOMPARE(w.form->day().output().mode, mode);
        QCOMPARE(w.form->day().output().legal, legal);
        QCOMPARE(w.form->day().output().duplex, false);
        QCOMPARE(controls(*w.form).FontSelect->value(), 7 - mode);
        QCOMPARE(controls(*w.form).SpinFont->text(), QStringLiteral("     ") + name.leftJustified(24));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        // The boxes stay unchecked even in rows where the file turned legal on; until a step or
        // PRINT they do not show the options in force.
        QVERIFY(!w.printerX->LegalBox->isChecked());
        QVERIFY(!w.printerX->DuplexBox->isChecked());
    }

    // Current view: the shown report alone, unstamped; neither the counter nor its panel moves.
    void currentViewSystemPrinter() {
        Window w = open("27");
        printToPdf();
        controls(*w.form).ReportListBox->setCurrentRow(entryIndex(*w.form, "A01Tam"));
        controls(*w.form).test1->trigger();
        w.form->WaitForJob();
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("    "));
        QVERIFY(!day->exists("Exec/Morvanta.JOB"));
        QCOMPARE(w.form->day().jobCounter().value(), std::uint16_t(0));
        checkPrintFilesGone(*day);
        const QString text = pdfTextOf(pdf);
        QVERIFY(text.contains(QStringLiteral("ARATINGS-TAM")));
        // The ID line keeps its old ending, which shows that the report went out without a stamp.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("ID: A1TA old tail"))));
        for (const char* other : {"ARATINGS-AQU", "BRATINGS-AQU", "PERFORMANCES-TAM"})
            QVERIFY(!text.contains(QLatin1String(other)));
    }

    // Right after start-up, current view in a PCL mode takes legal from the options file and
    // duplex off, whatever the dialog's boxes say.
    void currentViewPclUsesFlagsAsTheyStand() {
        Window w = open("D7");
        // Checked only to show that it has no effect: current view, unlike PRINT, does not take
        // the boxes over.
        w.printerX->DuplexBox->setChecked(true);
        const std::size_t before = jobCount(laserJobs);
        controls(*w.form).ReportListBox->setCurrentRow(entryIndex(*w.form, "E01Aqu"));
        controls(*w.form).test1->trigger();
        w.form->WaitForJob();
        const std::string sent = waitForJob(laserJobs, before + 1);
        QVERIFY2(!sent.empty(), "the queue received no job");
        QVERIFY(sent == expectedPcl(*day, {"E01Aqu"}, {}, 'I', true, false));
        // In PCL, this sequence selects legal paper and the one looked for next selects duplex
        // printing.
        QVERIFY(sent.find("\x1b&l3A") != std::string::npos);
        QVERIFY(sent.find("\x1b&l1S") == std::string::npos);
        QCOMPARE(w.form->day().jobCounter().value(), std::uint16_t(0));
        checkPrintFilesGone(*day);
    }

    // A PCL job: the default queue receives exactly the stream the back end makes of the checked
    // reports with this job's stamp, in the mode's layout, with Legal and Duplex from the boxes.
    void pclJobReachesQueue_data() {
        // The layout letter runs backwards as the mode rises: 4 is J, 5 is I, 6 is H and 7 is G.
        QTest::addColumn<QString>("settings");
        QTest::addColumn<char>("letter");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<bool>("duplex");
        QTest::addRow("mode 4, letter paper") << "47" << 'J' << false << false;
        QTest::addRow("mode 5, legal and duplex") << "57" << 'I' << true << true;
        QTest::addRow("mode 6, duplex") << "67" << 'H' << false << true;
        QTest::addRow("mode 7, legal") << "77" << 'G' << true << false;
        // F is 15 = 8 + 7, so the file asks for legal, but PRINT takes the unchecked box and the
        // job goes out on letter paper.
        QTest::addRow("legal in the file, box unchecked") << "F7" << 'G' << false << false;
    }
    void pclJobReachesQueue() {
        QFETCH(QString, settings);
        QFETCH(char, letter);
        QFETCH(bool, legal);
        QFETCH(bool, duplex);
        Window w = open(settings.toStdString());
        w.printerX->LegalBox->setChecked(legal);
        w.printerX->DuplexBox->setChecked(duplex);
        const std::size_t before = jobCount(laserJobs);
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("-OK-"));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        checkPrintFilesGone(*day);

        const std::string sent = waitForJob(laserJobs, before + 1);
        QVERIFY2(!sent.empty(), "the queue received no job");
        Stamp stamp;
        // The raw queue holds the bytes as sent, so the spacing can be checked exactly. B1AQ
        // belongs to the first checked report.
        QVERIFY(findStamp(QString::fromLatin1(sent.data(), static_cast<qsizetype>(sent.size())), "B1AQ", stamp, true));
        QCOMPARE(stamp.counter, std::string("0001"));
        // The weekday and time cannot be known beforehand, so they are read from the job itself
        // and put into the expected stamp. The counter is checked on its own first, and the
        // comparison then covers the whole stream.
        const std::string jobStamp = JobStamp(stamp.weekday, stamp.time, 1);
        QVERIFY(sent == expectedPcl(*day, kCheckedAtStart, jobStamp, letter, legal, duplex));
        QCOMPARE(w.form->day().output().legal, legal);
        QCOMPARE(w.form->day().output().duplex, duplex);
    }

    // The dialog lists the installed printers in their order with the program printer picked,
    // once it is first shown (not at start); OK sends the next PCL job to the picked queue; a
    // close without OK changes nothing.
    void pclDialogChoosesPrinter() {
        Window w = open("47");
        TPrinterXForm& dialog = *w.printerX;
        // The list is empty until the dialog is first shown.
        QCOMPARE(dialog.printerCount(), 0);
        const QStringList printers = printStack().installedPrinters();
        QVERIFY(printers.size() >= 2);
        const int laser = static_cast<int>(printers.indexOf(QStringLiteral("Laser")));
        const int other = static_cast<int>(printers.indexOf(QStringLiteral("Other")));

        // Set up before the key press, because the modal dialog holds up the calling code until it
        // closes; the checks and clicks have to run from inside it.
        auto shown = whenModalShown([&](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(&dialog));
            QCOMPARE(dialog.printerCount(), static_cast<int>(printers.size()));
            for (int i = 0; i < printers.size(); ++i) QCOMPARE(dialog.PrinterItems->button(i)->text(), printers[i]);
            QCOMPARE(dialog.PrinterList->title(), QStringLiteral("Available Printers"));
            QCOMPARE(dialog.selectedPrinterIndex(), laser);
            QCOMPARE(dialog.savedPrinterIndex(), laser);
            dialog.PrinterItems->button(other)->click();
            dialog.SelectOK->click();
        });
        QTest::keyClick(controls(*w.form).SpinFont, Qt::Key_Return);
        QVERIFY(*shown);
        QCOMPARE(QString::fromStdString(printStack().currentPrinterName()), QStringLiteral("Other"));
        QCOMPARE(dialog.savedPrinterIndex(), other);

        // Both queues are counted, so the test can tell that the job went to the picked queue and
        // not also to the former one.
        const std::size_t laserBefore = jobCount(laserJobs);
        const std::size_t otherBefore = jobCount(otherJobs);
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        QVERIFY(!waitForJob(otherJobs, otherBefore + 1).empty());
        QCOMPARE(jobCount(laserJobs), laserBefore);

        shown = whenModalShown([&](QWidget*) {
            dialog.PrinterItems->button(laser)->click();
            // The click does move the selection, so the return to `other` checked below comes from
            // closing without OK.
            QCOMPARE(dialog.selectedPrinterIndex(), laser);
            dialog.close();
        });
        QTest::keyClick(controls(*w.form).SpinFont, Qt::Key_Return);
        QVERIFY(*shown);
        QCOMPARE(QString::fromStdString(printStack().currentPrinterName()), QStringLiteral("Other"));
        QCOMPARE(dialog.selectedPrinterIndex(), other);
        QCOMPARE(dialog.savedPrinterIndex(), other);
    }

    // The label opens the printer dialog that fits the mode.
    void spinFontOpensDialogOfMode_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("pcl");
        QTest::addRow("system printer mode") << "27" << false;
        QTest::addRow("PCL mode") << "67" << true;
    }
    void spinFontOpensDialogOfMode() {
        QFETCH(QString, settings);
        QFETCH(bool, pcl);
        Window w = open(settings.toStdString());
        // The system dialog lives only while it is open: look at it there.
        QWidget* seen = nullptr;
        bool systemDialog = false;
        QPrinter* dialogPrinter = nullptr;
        auto shown = whenModalShown([&](QWidget* modal) {
            seen = modal;
            if (auto* system = qobject_cast<QPrintDialog*>(modal)) {
                systemDialog = true;
                // Noted while the dialog exists, to prove below that it works on the program's own
                // printer object and not on a copy.
                dialogPrinter = system->printer();
            }
            modal->close();
        });
        QTest::mouseClick(controls(*w.form).SpinFont, Qt::LeftButton);
        QVERIFY(*shown);
        QCOMPARE(systemDialog, !pcl);
        if (pcl)
            QCOMPARE(seen, static_cast<QWidget*>(w.printerX));
        else
            QCOMPARE(dialogPrinter, &printStack().programPrinter());
    }

    // A job whose spooling fails: one error box saying so, no "-OK-", no print files left, and
    // PRINT enabled for another try.
    void failedSpool_data() {
        QTest::addColumn<bool>("currentView");
        QTest::addRow("PRINT") << false;
        QTest::addRow("current view") << true;
    }
    void failedSpool() {
        QFETCH(bool, currentView);
        Window w = open("47");
        // The queue must exist while it is selected, since selectQueue looks it up in the
        // installed list. Removing it afterwards leaves the program with a current printer that
        // the server no longer has.
        printServer->addRawQueue("Doomed");
        selectQueue(QStringLiteral("Doomed"));
        printServer->removeQueue("Doomed");
        if (currentView)
            controls(*w.form).test1->trigger();
        else
            controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        QCOMPARE(errors->messages.size(), 1);
        QVERIFY2(errors->messages.front().contains(QStringLiteral("Doomed")), qPrintable(errors->messages.front()));
        // The expected box is cleared, or cleanup would fail the test.
        errors->messages.clear();
        // A failed PRINT shows dashes, while current view leaves the panel blank as it does on
        // success.
        QCOMPARE(controls(*w.form).PrintCounter->text(), currentView ? QStringLiteral("    ") : QStringLiteral("----"));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        checkPrintFilesGone(*day);
        // PRINT uses up its number even when spooling fails, so the counter stands at 1; current
        // view takes none.
        QCOMPARE(int(w.form->day().jobCounter().value()), currentView ? 0 : 1);

        // The retry after choosing a working printer goes through.
        selectQueue(QStringLiteral("Laser"));
        const std::size_t before = jobCount(laserJobs);
        // The retry is a PRINT in both rows, also after a failed current view.
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("-OK-"));
        QVERIFY(!waitForJob(laserJobs, before + 1).empty());
    }
};

// The session and the server come first, and the queues and default printer are set before the
// application object exists. As locals they are destroyed in reverse order, so the server outlives
// the tests that reach it through `printServer`.
int main(int argc, char** argv) {
    PrivateSession session;
    PrivateCups server;
    printServer = &server;
    laserJobs = server.addRawQueue("Laser");
    otherJobs = server.addRawQueue("Other");
    server.setDefault("Laser");
    QApplication app(argc, argv);
    PrintWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PrintWindowTest.moc"
