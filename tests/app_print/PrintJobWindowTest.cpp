// SPDX-License-Identifier: MIT
// Print jobs in the real main window against a private print server: a long job leaves the
// window answering and shows its progress, a second PRINT makes no second job, Cancel leaves
// nothing printed, closing waits for the job; preview and PDF export show what PRINT sends, in
// every output mode.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/PrinterXForm.h"
#include "app/Settings.h"
#include "platform/Cp437.h"
#include "platform/FreedMemory.h"
#include "platform/TextLines.h"
#include "app/PrintStackLoader.h"
#include "tests/support/WindowTestSupport.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/PclParse.h"

using namespace morvanta;
using namespace morvanta::test;

// Built with a sanitizer: slower calls, and freed memory held in quarantine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kInstrumented = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif
#else
constexpr bool kInstrumented = false;
#endif

namespace {

// More runnable work over the last minute than the machine has cores.
bool machineBusy() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load > static_cast<double>(std::max(1u, std::thread::hardware_concurrency()));
}

PrivateCups* printServer = nullptr;
std::filesystem::path laserJobs;

void selectQueue(const QString& name) {
    const int index = static_cast<int>(printStack().installedPrinters().indexOf(name));
    QVERIFY2(index >= 0, qPrintable(name));
    printStack().setCurrentPrinterIndex(index);
}

std::size_t jobCount(const std::filesystem::path& queue) { return PrivateCups::waitForJobs(queue, 0, {}).size(); }

// The permissions a new file of the user's gets: 0666 less the umask.
unsigned usualFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

// Someone who may write `folder` puts an entry of their own in place of the first hidden file
// that appears there, as soon as it appears: a link to `outside`, or a named pipe.
class TemporarySwapper {
public:
    TemporarySwapper(std::filesystem::path folder, std::filesystem::path outside, bool pipe)
        : folder_(std::move(folder)), outside_(std::move(outside)), pipe_(pipe) {
        watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch_ >= 0) ::inotify_add_watch(watch_, folder_.c_str(), IN_CREATE | IN_MOVED_TO);
        thread_ = std::thread([this] { run(); });
    }
    ~TemporarySwapper() {
        stop_ = true;
        thread_.join();
        if (watch_ >= 0) ::close(watch_);
    }
    bool swapped() const { return swapped_; }

private:
    void run() {
        alignas(inotify_event) char buffer[4096];
        while (!stop_ && !swapped_) {
            pollfd p{watch_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(watch_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n && !swapped_;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || event->name[0] != '.') continue;
                const std::filesystem::path hidden = folder_ / event->name;
                if (::unlink(hidden.c_str()) != 0) continue;
                if (pipe_)
                    swapped_ = ::mkfifo(hidden.c_str(), 0644) == 0;
                else
                    swapped_ = ::symlink(outside_.c_str(), hidden.c_str()) == 0;
            }
        }
    }

    std::filesystem::path folder_, outside_;
    bool pipe_;
    int watch_ = -1;
    std::atomic<bool> stop_{false}, swapped_{false};
    std::thread thread_;
};

// The pages of a PDF, as pdfinfo counts them; -1 when it is none.
int pdfPageCount(const std::filesystem::path& pdf) {
    int status = 0;
    const std::string info = captureProgram({"pdfinfo", pdf.string()}, &status);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info));
    return status == 0 && match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A field of the process's status, in KB.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// A day of `reports` A reports of the followed track Aqu, each of `pages` pages of 100 lines: in
// the 7-point portrait layout one sheet a page.
void writeLargeDay(const TempWorkingFolder& day, int reports, int pages) {
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    for (int r = 0; r < reports; ++r) {
        const std::string name = std::string("A") + digits[r / 36 % 36] + digits[r % 36] + "Aqu";
        text += "\f@" + name + "  Morvanta\r\n";
        for (int p = 0; p < pages; ++p) {
            if (p > 0) text += "\f";
            for (int l = 0; l < 100; ++l)
                text += l % 9 == 8 ? "\r\n"
                                   : "  " + name + " page " + std::to_string(p + 1) + " line " + std::to_string(l + 1) +
                                         "  98 \xB3 87  ID: X" + name.substr(1, 3) + "\r\n";
        }
    }
    day.write("Morvanta.TXT", text);
    day.write("Exec/Morvanta.OPT", "0000\r\nA\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n27\r\n");
}

// Pages of a PDF's text, each as its words with the job stamps (weekday, time, number) made
// alike: two jobs of the same reports differ in nothing else.
QList<QStringList> pageWords(const QString& text) {
    static const QRegularExpression stamp(QStringLiteral("[1-7] +\\d\\d:\\d\\d:\\d\\d +\\d{4}"));
    QList<QStringList> pages;
    for (QString page : text.split(QLatin1Char('\f'))) {
        page.replace(stamp, QStringLiteral("STAMP"));
        QStringList words = page.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        words.sort();
        pages << words;
    }
    while (!pages.isEmpty() && pages.back().isEmpty()) pages.removeLast();
    return pages;
}

// The same of a PCL stream's sheets, as the printer prints them: nothing for a control byte.
QList<QStringList> pageWords(const PclStream& stream) {
    QString text;
    for (const PclSheet& sheet : stream.sheets) {
        for (const PlacedLine& line : sheet.lines) {
            std::string shown;
            for (char c : line.text)
                if (static_cast<unsigned char>(c) >= 0x20) shown += c;
            const std::u16string unicode = cp437ToUtf16(shown);
            text += QString::fromStdU16String(unicode) + QLatin1Char('\n');
        }
        text += QLatin1Char('\f');
    }
    return pageWords(text);
}

}  // namespace

class PrintJobWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempWorkingFolder> day;
    std::unique_ptr<ErrorBoxes> errors;

private slots:
    void init() {
        day = std::make_unique<TempWorkingFolder>();
        errors = std::make_unique<ErrorBoxes>();
        selectQueue(QStringLiteral("Laser"));
    }
    void cleanup() {
        QVERIFY2(errors->messages.isEmpty(), qPrintable(errors->messages.join(QLatin1Char('\n'))));
        errors.reset();
        day.reset();
    }

    // A long system-printer job: PRINT is taken at once, the window goes on answering, the
    // progress shows the sheets, and a second PRINT meanwhile starts nothing.
    void longJobLeavesTheWindowAnswering() {
        writeLargeDay(*day, 150, 6);
        Window w = openWindow(*day);
        w.form->show();
        const std::size_t before = jobCount(laserJobs);
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&] { ++ticks; });
        beat.start(20);

        controls(*w.form).PrintButton->click();
        QVERIFY(w.form->JobRunning());
        QVERIFY(!controls(*w.form).PrintButton->isEnabled());
        QVERIFY(!controls(*w.form).FontSelect->isEnabled());
        QVERIFY(!controls(*w.form).OptionsMenu->isEnabled());
        QVERIFY(!controls(*w.form).MenuEdit->isEnabled());
        QVERIFY(!controls(*w.form).FileMenuSave->isEnabled());
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("----"));
        QCOMPARE(w.form->cursor().shape(), Qt::BusyCursor);

        // Clicked again, by the mouse or its key, while the job runs: nothing is queued.
        QTest::mouseClick(controls(*w.form).PrintButton, Qt::LeftButton);
        QTest::keyClick(w.form.get(), Qt::Key_P, Qt::AltModifier);
        controls(*w.form).PrintButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(controls(*w.form).JobProgress && controls(*w.form).JobProgress->isVisible(), 5000);
        const QRegularExpression progress(QStringLiteral("^Job 0001: sheet ([1-9]\\d*) of (\\d+)$"));
        QTRY_VERIFY_WITH_TIMEOUT(progress.match(controls(*w.form).JobProgress->labelText()).hasMatch(), 5000);
        const int sheets = progress.match(controls(*w.form).JobProgress->labelText()).captured(2).toInt();
        QVERIFY2(sheets >= 600, qPrintable(controls(*w.form).JobProgress->labelText()));
        const int ticksDuringJob = ticks;
        w.form->WaitForJob();
        QVERIFY2(ticksDuringJob >= 20, qPrintable(QString::number(ticksDuringJob)));
        QVERIFY(!controls(*w.form).JobProgress->isVisible());
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("-OK-"));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        QCOMPARE(w.form->cursor().shape(), Qt::ArrowCursor);
        checkPrintFilesGone(*day);

        const auto jobs = PrivateCups::waitForJobs(laserJobs, before + 1, std::chrono::seconds(30));
        QCOMPARE(jobs.size(), before + 1);
        QTest::qWait(1500);
        QCOMPARE(jobCount(laserJobs), before + 1);
        QCOMPARE(int(w.form->day().jobCounter().value()), 1);
        QCOMPARE(pdfPageCount(jobs.back()), sheets);
    }

    // A day file handed over while a job runs is asked about only once the job has ended, since
    // opening it replaces the report files the job reads.
    void dayFileHandedOverDuringAJobWaitsForIt() {
        writeLargeDay(*day, 150, 6);
        std::string next = "\f@A01Pim  Morvanta\r\nnext day\r\n";
        next.resize(4096, ' ');
        std::string data(4096, '\0');
        data[0] = 1;
        data[2] = static_cast<char>(19100 & 0xFF);
        data[3] = static_cast<char>(19100 >> 8);
        for (const char c : next) {
            const auto b = static_cast<unsigned char>(c);
            data += static_cast<char>(~((b >> 4) | (b << 4)) & 0xFF);
        }
        day->write("Archive/next.DAT", data);
        QStringList asked;
        SetConfirmHook([&asked](const QString& question) {
            asked << question;
            return true;
        });
        Window w = openWindow(*day);
        w.form->show();
        controls(*w.form).PrintButton->click();
        QVERIFY(w.form->JobRunning());
        QVERIFY(!controls(*w.form).FileMenuOpenDay->isEnabled());

        w.form->OfferDayFile(*day / "Archive/next.DAT");
        QTest::qWait(300);
        QVERIFY(w.form->JobRunning());
        QCOMPARE(asked.size(), 0);
        w.form->WaitForJob();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 5000);
        QCOMPARE(controls(*w.form).RaceDate->text(), QStringLiteral("Sun 15-Mar-2026"));
        QVERIFY(day->exists("A01Pim"));
        SetConfirmHook({});
        checkPrintFilesGone(*day);
    }

    // Cancel stops the job at its next sheet: the queue gets nothing, the print files go, the
    // number stays used, and PRINT works again.
    void cancelLeavesNothingPrinted() {
        writeLargeDay(*day, 150, 6);
        Window w = openWindow(*day);
        w.form->show();
        const std::size_t before = jobCount(laserJobs);
        const std::vector<int> jobsBefore = PrivateCups::jobIds("Laser");
        const std::vector<std::string> spooledBefore = printServer->spooledDocuments();
        controls(*w.form).PrintButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(controls(*w.form).JobProgress && controls(*w.form).JobProgress->isVisible(), 5000);
        auto* cancel = controls(*w.form).JobProgress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
        cancel->click();
        w.form->WaitForJob();
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("Cancelled"));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        checkPrintFilesGone(*day);
        QCOMPARE(PrivateCups::waitForJobs(laserJobs, before + 1, std::chrono::seconds(3)).size(), before);
        // Nor can it be printed later: the server keeps a finished job's files for a day, and
        // a job it kept could be restarted.
        for (const int id : PrivateCups::jobIds("Laser"))
            if (std::find(jobsBefore.begin(), jobsBefore.end(), id) == jobsBefore.end())
                QVERIFY2(!PrivateCups::restartJob(id), qPrintable(QStringLiteral("job %1 printed again").arg(id)));
        QCOMPARE(printServer->spooledDocuments(), spooledBefore);
        QCOMPARE(int(w.form->day().jobCounter().value()), 1);
        QVERIFY(controls(*w.form).OutcomeLabel->text().contains(QStringLiteral("Job 0001 was cancelled")));
    }

    // Closing during a job asks first; asked to cancel, the window closes once the job has
    // stopped, and the close joins the report files back as always.
    void closeDuringAJobCancelsThenCloses() {
        writeLargeDay(*day, 150, 6);
        Window w = openWindow(*day);
        w.form->show();
        QString asked;
        w.form->setJobCloseAsker([&](const QString& job) {
            asked = job;
            return false;
        });
        controls(*w.form).PrintButton->click();
        QVERIFY(!w.form->close());
        QCOMPARE(asked, QStringLiteral("Job 0001"));
        QVERIFY(w.form->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.form->isVisible(), 20000);
        QVERIFY(!w.form->JobRunning());
        QVERIFY(!day->exists("A00Aqu"));
        QVERIFY(day->exists("Morvanta.TXT"));
        checkPrintFilesGone(*day);
    }

    // Closing during a job, the question unanswered: it follows the job's sheets and goes by
    // itself when the job ends; the window then closes as after any job.
    void closeQuestionFollowsTheJobAndGoesWithIt() {
        writeLargeDay(*day, 150, 6);
        Window w = openWindow(*day);
        w.form->show();
        QPointer<QMessageBox> question;
        QStringList seen;  // each text of the question, as the user reads it
        QTimer reader;
        reader.setInterval(20);
        connect(&reader, &QTimer::timeout, [&] {
            if (question && question->isVisible() && (seen.isEmpty() || seen.back() != question->text()))
                seen << question->text();
        });
        whenModalShown([&](QWidget* modal) {
            question = qobject_cast<QMessageBox*>(modal);
            reader.start();
        });
        controls(*w.form).PrintButton->click();
        QVERIFY(w.form->close());
        reader.stop();
        QVERIFY(question.isNull());
        QVERIFY(!w.form->JobRunning());
        QVERIFY(!w.form->isVisible());
        QCOMPARE(controls(*w.form).PrintCounter->text(), QStringLiteral("-OK-"));
        QVERIFY(day->exists("Morvanta.TXT"));

        const QRegularExpression sheet(QStringLiteral("^Job 0001 is still printing: sheet (\\d+) of 900$"));
        QList<int> sheets;
        for (const QString& text : seen)
            if (const QRegularExpressionMatch match = sheet.match(text); match.hasMatch())
                sheets << match.captured(1).toInt();
        QVERIFY2(sheets.size() >= 2, qPrintable(seen.join(QLatin1Char('|'))));
        QVERIFY2(std::is_sorted(sheets.begin(), sheets.end()), qPrintable(seen.join(QLatin1Char('|'))));
    }

    // The printer goes away while the job is drawn: one message naming the job and the
    // printer, no job at any queue, PRINT enabled again.
    void printerGoneMidJob() {
        writeLargeDay(*day, 150, 6);
        printServer->addRawQueue("Vanishing");
        selectQueue(QStringLiteral("Vanishing"));
        Window w = openWindow(*day);
        w.form->show();
        controls(*w.form).PrintButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(controls(*w.form).JobProgress && controls(*w.form).JobProgress->isVisible(), 5000);
        printServer->removeQueue("Vanishing");
        w.form->WaitForJob();
        QCOMPARE(errors->messages.size(), 1);
        const QString message = errors->messages.front();
        QVERIFY2(message.startsWith(QStringLiteral("Job 0001 was not printed: ")) &&
                     message.contains(QStringLiteral("Vanishing")),
                 qPrintable(message));
        errors->messages.clear();
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        checkPrintFilesGone(*day);
    }

    // The preview of a job of thousands of sheets: its first sheet drawn at once, the window
    // answering all along while it is paged from the first sheet to the last, a bounded number of
    // sheets held, its memory bounded and given back once it is closed; the window then closes as
    // usual.
    void largePreviewAnswersAndGivesItsMemoryBack() {
        writeLargeDay(*day, 50, 50);  // landscape: a sheet a page
        Window w = openWindow(*day);
        w.form->show();
        QApplication::processEvents();
        ReturnFreedMemory();
        const long before = statusKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
        // How late a timer of 5 ms fires: how long an input would wait.
        QElapsedTimer tick;
        double worstWait = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            worstWait = std::max(worstWait, tick.nsecsElapsed() / 1e6 - 5);
            tick.restart();
        });
        double firstSheet = -1;
        int sheets = 0;
        int mostCached = 0;
        bool pagedToTheEnd = false;
        QElapsedTimer clock;
        const auto shown = whenModalShown([&](QWidget* modal) {
            QObject* view = modal->findChild<QObject*>(QStringLiteral("SheetView"));
            auto* box = modal->findChild<QSpinBox*>(QStringLiteral("SheetBox"));
            if (!view || !box) {
                modal->close();
                return;
            }
            if (QTest::qWaitFor([&] { return view->property("sheetsDrawn").toInt() > 0; }, 10000))
                firstSheet = clock.nsecsElapsed() / 1e6;
            sheets = view->property("sheetCount").toInt();
            // Typed sheet numbers across the whole job, each drawn before the next; then End.
            for (int n = 1; n <= sheets; n += std::max(1, sheets / 100)) {
                const int drawn = view->property("sheetsDrawn").toInt();
                box->setValue(n);
                (void)QTest::qWaitFor([&] { return view->property("sheetsDrawn").toInt() > drawn; }, 5000);
                mostCached = std::max(mostCached, view->property("sheetsCached").toInt());
            }
            QTest::keyClick(qobject_cast<QWidget*>(view), Qt::Key_End);
            QTest::qWait(100);
            pagedToTheEnd = box->value() == sheets && box->suffix() == QStringLiteral(" of %1").arg(sheets);
            QTest::keyClick(qobject_cast<QWidget*>(view), Qt::Key_Escape);
        });
        tick.start();
        probe.start(5);
        clock.start();
        controls(*w.form).PreviewMenu->trigger();
        probe.stop();
        QVERIFY(*shown);
        const long peak = statusKb("VmHWM:");
        QApplication::processEvents();
        const long after = statusKb("VmRSS:");
        qInfo(
            "%d sheets: first drawn after %.0f ms, longest wait %.0f ms, memory %ld KB before, %ld KB at the "
            "peak, %ld KB after",
            sheets, firstSheet, worstWait, before, peak, after);
        QVERIFY2(sheets >= 2500, qPrintable(QString::number(sheets)));
        QVERIFY(pagedToTheEnd);
        QVERIFY(firstSheet >= 0);
        QVERIFY(mostCached <= 40);
        // A sanitizer slows every call and holds freed memory in quarantine: the time and memory
        // bounds are the uninstrumented program's.
        if constexpr (!kInstrumented) {
            // The goals hold on a quiet machine (bench.sh times them there); the suite runs many
            // tests at once, so a machine busier than its cores gets three times as long. A
            // preview that draws every sheet first takes seconds and fails either way.
            const double slack = machineBusy() ? 3.0 : 1.0;
            QVERIFY2(firstSheet <= 300 * slack, qPrintable(QString::number(firstSheet)));
            QVERIFY2(worstWait <= 100 * slack, qPrintable(QString::number(worstWait)));
            QVERIFY(peak - before <= 150 * 1024);
            QVERIFY(after - before <= 20 * 1024);
        }
        QVERIFY(w.form->close());
        QVERIFY(!w.form->isVisible());
    }

    // For each output mode: the preview has the sheets PRINT sends, and the exported PDF has the
    // same sheets with the same text on each.
    void previewAndExportShowWhatPrintSends_data() {
        QTest::addColumn<QString>("settings");
        for (int mode = 0; mode <= 7; ++mode) QTest::addRow("mode %d", mode) << QStringLiteral("%17").arg(mode);
    }
    void previewAndExportShowWhatPrintSends() {
        QFETCH(QString, settings);
        const int mode = settings.left(1).toInt();
        writeSampleDay(*day, "AXEB", settings.toStdString());
        Window w = openWindow(*day);
        if (mode >= 4) w.printerX->LegalBox->setChecked(mode == 5 || mode == 7);

        int previewSheets = -1;
        QString previewTitle;
        // The text of the first, a middle and the last sheet, as the preview drew them.
        QMap<int, QString> previewText;
        const QStringList boxesBefore = errors->messages;
        const auto shown = whenModalShown([&](QWidget* modal) {
            // The preview lives in the print module: it is found by its name, not its class.
            QObject* sheets = modal->findChild<QObject*>(QStringLiteral("SheetView"));
            auto* box = modal->findChild<QSpinBox*>(QStringLiteral("SheetBox"));
            if (modal->objectName() == QLatin1String("PreviewForm") && sheets && box) {
                if (!QTest::qWaitFor([&] { return sheets->property("sheetCount").toInt() > 0; }, 5000))
                    qWarning("no preview sheet in 5 s");
                previewSheets = sheets->property("sheetCount").toInt();
                previewTitle = modal->windowTitle();
                for (int n : {1, (previewSheets + 1) / 2, previewSheets}) {
                    box->setValue(n);
                    QGuiApplication::clipboard()->clear();
                    // Ctrl+C copies the sheet's text once it is drawn.
                    (void)QTest::qWaitFor(
                        [&] {
                            QTest::keyClick(modal, Qt::Key_C, Qt::ControlModifier);
                            return !QGuiApplication::clipboard()->text().isEmpty();
                        },
                        5000);
                    previewText[n] = QGuiApplication::clipboard()->text();
                }
            }
            modal->close();
        });
        controls(*w.form).PreviewMenu->trigger();
        QVERIFY(*shown);
        QCOMPARE(previewTitle, QStringLiteral("Preview of Job 0001"));
        QCOMPARE(errors->messages, boxesBefore);  // the painting did not fail
        QCOMPARE(int(w.form->day().jobCounter().value()), 0);

        const std::size_t before = jobCount(laserJobs);
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        const auto jobs = PrivateCups::waitForJobs(laserJobs, before + 1);
        QCOMPARE(jobs.size(), before + 1);
        const std::string sent = readFileBytes(jobs.back());
        QList<QStringList> printed;
        if (mode >= 4)
            printed = pageWords(parsePcl(sent));
        else
            printed = pageWords(QString::fromStdString(pdfText(jobs.back())));
        QCOMPARE(previewSheets, int(printed.size()));
        for (auto it = previewText.begin(); it != previewText.end(); ++it)
            QCOMPARE(pageWords(it.value()).value(0), printed[it.key() - 1]);

        const std::filesystem::path pdf = day->root().parent_path() / "export.pdf";
        QString suggested;
        w.form->setExportPathAsker([&](const QString& offered) {
            suggested = offered;
            return QString::fromStdString(pdf.string());
        });
        controls(*w.form).ExportPdfMenu->trigger();
        w.form->WaitForJob();
        QVERIFY2(suggested.endsWith(QStringLiteral("/Morvanta-Race-Date.pdf")), qPrintable(suggested));
        // In the documents folder, made for a user who had none.
        QCOMPARE(QFileInfo(suggested).absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QVERIFY(QFileInfo(suggested).absoluteDir().exists());
        QCOMPARE(int(w.form->day().jobCounter().value()), 2);
        QCOMPARE(pdfPageCount(pdf), int(printed.size()));
        QCOMPARE(pageWords(QString::fromStdString(pdfText(pdf))), printed);
        struct stat st {};
        QCOMPARE(::stat(pdf.c_str(), &st), 0);
        QCOMPARE(unsigned(st.st_mode & 07777), usualFileMode());  // as any new file of the user's
        QCOMPARE(controls(*w.form).OutcomeLabel->text(), QStringLiteral("Exported %1 sheet%2 to export.pdf")
                                                             .arg(printed.size())
                                                             .arg(printed.size() == 1 ? "" : "s"));
        // Nothing but the PDF itself is left in its folder.
        int others = 0;
        for (const auto& entry : std::filesystem::directory_iterator(pdf.parent_path()))
            others += entry.path().filename().string().rfind(".Morvanta-", 0) == 0;
        QCOMPARE(others, 0);
        std::filesystem::remove(pdf);
    }

    // Every button of the preview shows what it does: an icon, or a label whose every character
    // the button's font can draw (not an empty box for a symbol the desktop's fonts lack).
    void previewButtonsShowTheirLabels() {
        writeSampleDay(*day, "AXEB", "27");
        Window w = openWindow(*day);
        QStringList blank;
        int buttons = 0;
        const auto shown = whenModalShown([&](QWidget* modal) {
            for (QToolButton* b : modal->findChildren<QToolButton*>()) {
                ++buttons;
                if (!b->icon().isNull()) continue;
                const QString label = b->text().remove(QLatin1Char('&'));
                const QFontMetrics metrics(b->font());
                const QList<uint> characters = label.toUcs4();
                if (label.isEmpty() ||
                    !std::all_of(characters.begin(), characters.end(), [&](uint c) { return metrics.inFontUcs4(c); }))
                    blank << b->objectName();
            }
            modal->close();
        });
        controls(*w.form).PreviewMenu->trigger();
        QVERIFY(*shown);
        QVERIFY(buttons >= 8);
        QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QStringLiteral(", "))));
    }

    // A printer whose default paper is Letter gets Letter sheets in every system-printer mode,
    // and the PDF export of the same job is on the same paper.
    void letterPrinterGetsLetterInEachSystemMode_data() {
        QTest::addColumn<int>("mode");
        for (int mode = 0; mode <= 3; ++mode) QTest::addRow("mode %d", mode) << mode;
    }
    void letterPrinterGetsLetterInEachSystemMode() {
        QFETCH(int, mode);
        static const std::filesystem::path letterJobs = printServer->addPaperQueue("Letterpaper", "Letter");
        selectQueue(QStringLiteral("Letterpaper"));
        writeSampleDay(*day, "AXEB", std::to_string(mode));
        Window w = openWindow(*day);
        const std::string paper = mode == 3 ? "792 x 612" : "612 x 792";

        const std::size_t before = jobCount(letterJobs);
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        const auto jobs = PrivateCups::waitForJobs(letterJobs, before + 1);
        QCOMPARE(jobs.size(), before + 1);
        QCOMPARE(pdfPaper(jobs.back()), paper);
        QCOMPARE(printServer->loggedMedia(std::stoi(jobs.back().filename().string().substr(4))), std::string("Letter"));

        const std::filesystem::path pdf = day->root().parent_path() / "export.pdf";
        w.form->setExportPathAsker([&](const QString&) { return QString::fromStdString(pdf.string()); });
        controls(*w.form).ExportPdfMenu->trigger();
        w.form->WaitForJob();
        QCOMPARE(pdfPaper(pdf), paper);
        std::filesystem::remove(pdf);
    }

    // A disk that fills while the PDF is written: one message naming the job, and neither the
    // chosen name nor the partial file is left on it.
    void exportOntoAFullDisk() {
        const std::filesystem::path disk = day->root().parent_path() / "small-disk";
        std::filesystem::create_directories(disk);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0) QSKIP("a small file system needs root");
        struct Unmount {
            std::filesystem::path at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{disk};
        writeSampleDay(*day);
        Window w = openWindow(*day);
        const std::filesystem::path pdf = disk / "day.pdf";
        w.form->setExportPathAsker([&](const QString&) { return QString::fromStdString(pdf.string()); });
        controls(*w.form).ExportPdfMenu->trigger();
        w.form->WaitForJob();
        QCOMPARE(errors->messages.size(), 1);
        QVERIFY2(errors->messages.front().startsWith(
                     QStringLiteral("Job 0001: the PDF was not written: The disk is full: ")),
                 qPrintable(errors->messages.front()));
        errors->messages.clear();
        QVERIFY(std::filesystem::is_empty(disk));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
    }

    // Someone who may write the export's folder swaps the file being written for a link to
    // another of the user's files, or for a named pipe: the file behind the link stays as it
    // was, nothing hangs, and the export says it was not written.
    void exportWhoseTemporaryIsSwapped_data() {
        QTest::addColumn<bool>("pipe");
        QTest::addRow("link") << false;
        QTest::addRow("named pipe") << true;
    }
    void exportWhoseTemporaryIsSwapped() {
        QFETCH(bool, pipe);
        writeSampleDay(*day);
        Window w = openWindow(*day);
        const std::filesystem::path shared = day->root().parent_path() / "shared";
        std::filesystem::create_directories(shared);
        const std::filesystem::path outside = day->root().parent_path() / "private.txt";
        replaceFileBytes(outside, "the user's own file\n");
        const std::filesystem::path pdf = shared / "day.pdf";
        w.form->setExportPathAsker([&](const QString&) { return QString::fromStdString(pdf.string()); });
        bool swapped = false;
        {
            TemporarySwapper swapper(shared, outside, pipe);
            controls(*w.form).ExportPdfMenu->trigger();
            w.form->WaitForJob();
            swapped = swapper.swapped();
        }
        QVERIFY(swapped);
        QCOMPARE(readFileBytes(outside), std::string("the user's own file\n"));
        QVERIFY(!std::filesystem::is_symlink(pdf));
        QCOMPARE(errors->messages.size(), 1);
        QVERIFY2(errors->messages.front().startsWith(QStringLiteral("Job 0001: the PDF was not written: ")),
                 qPrintable(errors->messages.front()));
        errors->messages.clear();
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
        std::filesystem::remove_all(shared);
        std::filesystem::remove(outside);
    }

    // The preference kept in the user's settings decides how the WIN modes print the reports'
    // box drawing: as drawn, or as the look-alikes of old.
    void ownCharactersPreference_data() {
        QTest::addColumn<bool>("own");
        QTest::addRow("look-alikes") << false;
        QTest::addRow("own characters") << true;
    }
    void ownCharactersPreference() {
        QFETCH(bool, own);
        writeSampleDay(*day, "AXEB", "27");
        Window w = openWindow(*day);
        const auto answered = whenModalShown([&](QWidget* modal) {
            auto* box = modal->findChild<QCheckBox*>(QStringLiteral("OwnCharacters"));
            if (box) box->setChecked(own);
            if (auto* buttons = modal->findChild<QDialogButtonBox*>()) buttons->button(QDialogButtonBox::Ok)->click();
        });
        controls(*w.form).PreferencesMenu->trigger();
        QVERIFY(*answered);
        QCOMPARE(PrintOwnCharacters(), own);
        const std::size_t before = jobCount(laserJobs);
        controls(*w.form).PrintButton->click();
        w.form->WaitForJob();
        const auto jobs = PrivateCups::waitForJobs(laserJobs, before + 1);
        QCOMPARE(jobs.size(), before + 1);
        const QString text = QString::fromStdString(pdfText(jobs.back()));
        QCOMPARE(text.contains(QStringLiteral("98 │ 87")), own);
        QCOMPARE(text.contains(QStringLiteral("98 | 87")), !own);
        SetPrintOwnCharacters(false);
    }

    // The printer choice of the WIN modes prints nothing, and its button says so.
    void printerChoiceSaysSelect() {
        writeSampleDay(*day, "AXEB", "27");
        Window w = openWindow(*day);
        QString button;
        const auto seen = whenModalShown([&](QWidget* modal) {
            QTest::qWait(50);
            if (auto* buttons = modal->findChild<QDialogButtonBox*>())
                if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) button = ok->text();
            modal->close();
        });
        QTest::keyClick(controls(*w.form).SpinFont, Qt::Key_Return);
        QVERIFY(*seen);
        QCOMPARE(button, QStringLiteral("&Select"));
    }

    // An export that cannot be written: one message naming the job and the reason, nothing at
    // the chosen name, PRINT enabled.
    void exportThatCannotBeWritten() {
        writeSampleDay(*day);
        Window w = openWindow(*day);
        const std::filesystem::path pdf = day->root().parent_path() / "no such folder" / "day.pdf";
        w.form->setExportPathAsker([&](const QString&) { return QString::fromStdString(pdf.string()); });
        controls(*w.form).ExportPdfMenu->trigger();
        w.form->WaitForJob();
        QCOMPARE(errors->messages.size(), 1);
        QVERIFY2(errors->messages.front().startsWith(QStringLiteral("Job 0001: the PDF was not written: ")),
                 qPrintable(errors->messages.front()));
        errors->messages.clear();
        QVERIFY(!std::filesystem::exists(pdf));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
    }
    // An export whose job number cannot be stored (a folder where the counter file goes): one
    // message saying the export did not start and why, no job, PRINT enabled.
    void exportThatCannotStart() {
        writeSampleDay(*day);
        Window w = openWindow(*day);
        std::filesystem::create_directory(*day / "Exec/Morvanta.JOB");
        const std::filesystem::path pdf = day->root().parent_path() / "never.pdf";
        w.form->setExportPathAsker([&](const QString&) { return QString::fromStdString(pdf.string()); });
        controls(*w.form).ExportPdfMenu->trigger();
        QVERIFY(!w.form->JobRunning());
        QCOMPARE(errors->messages.size(), 1);
        const QString message = errors->messages.front();
        QVERIFY2(message.startsWith(QStringLiteral("The PDF export could not start: ")) &&
                     message.contains(QStringLiteral("Morvanta.JOB")),
                 qPrintable(message));
        errors->messages.clear();
        QVERIFY(!std::filesystem::exists(pdf));
        QVERIFY(controls(*w.form).PrintButton->isEnabled());
    }
};

int main(int argc, char** argv) {
    PrivateSession session;
    PrivateCups server;
    printServer = &server;
    laserJobs = server.addRawQueue("Laser");
    server.setDefault("Laser");
    QApplication app(argc, argv);
    PrintJobWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PrintJobWindowTest.moc"
