// SPDX-License-Identifier: MIT
// What the window says when something is done: every outcome is one line in the status bar,
// naming what was done, and no box to click away; the export's line offers its folder. Run in
// the real main window against a private print server and real files.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/EditForm.h"
#include "app/ErrorBox.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrintStackLoader.h"
#include "app/ReportListModel.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/WindowTestSupport.h"

using namespace morvanta;
using namespace morvanta::test;

namespace {

// Takes the URLs the desktop would be asked to open, instead of starting a file manager.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Grows across the rows of the test, so it is cleared before the click whose URL is to be
    // compared.
    QList<QUrl> opened;

public slots:
    // Called by QDesktopServices through its name, "open", so it must stay a slot with this name
    // and a single QUrl parameter.
    void open(const QUrl& url) { opened << url; }
};

// What a row does in the window, and the outcome line it must leave.
struct OutcomeCase {
    const char* name;
    // Has to return only when the outcome is final: the test reads the status line right after it.
    // Actions that start a job therefore end with WaitForJob().
    std::function<void(Window&, const TempWorkingFolder&)> act;
    QString expected;  ///< a regular expression over the whole line
};

// Puts the PDF beside the day's folder, not in it, so the test has to remove the file itself.
QString exportPath(const TempWorkingFolder& day) {
    return QString::fromStdString((day.root().parent_path() / "outcome export.pdf").string());
}

// Arms `press` for the next modal dialog, so it has to be called before the action that opens one.
// Whether a dialog came is not checked here; without it the expected outcome line would be
// missing.
void pressModal(std::function<void(QWidget*)> press) { whenModalShown(std::move(press)); }

// The table is built once and shared by the data function and the test, which pass only an index
// between them; that way the std::function members need not go through Qt Test's data columns.
const std::vector<OutcomeCase>& outcomeCases() {
    static const std::vector<OutcomeCase> cases = {
        {"a finished print job",
         [](Window& w, const TempWorkingFolder&) {
             controls(*w.form).PrintButton->click();
             w.form->WaitForJob();
         },
         QStringLiteral("Printed 6 reports as job 0001")},
        {"PRINT with nothing checked",
         [](Window& w, const TempWorkingFolder&) {
             controls(*w.form).clearALL->click();
             // No job starts with nothing checked, so there is nothing to wait for: the line is
             // there when click() returns.
             controls(*w.form).PrintButton->click();
         },
         QStringLiteral("Nothing is checked: check the reports to print")},
        {"the current view printed",
         [](Window& w, const TempWorkingFolder&) {
             controls(*w.form).test1->trigger();
             w.form->WaitForJob();
         },
         QStringLiteral("Printed the current view")},
        {"an export",
         [](Window& w, const TempWorkingFolder& day) {
             // Answers in place of the file dialog. The lambda holds `day` by reference, which
             // works because the test declares the folder before the window and so destroys it
             // after.
             w.form->setExportPathAsker([&day](const QString&) { return exportPath(day); });
             controls(*w.form).ExportPdfMenu->trigger();
             w.form->WaitForJob();
         },
         QStringLiteral("Exported \\d+ sheets to outcome export\\.pdf")},
        {"a schedule print",
         [](Window& w, const TempWorkingFolder&) {
             controls(*w.form).PrintSimo->click();
             w.form->WaitForJob();
         },
         QStringLiteral("Printed the schedule of the checked tracks")},
        {"an archive save",
         [](Window& w, const TempWorkingFolder&) {
             w.form->setTextAsker([](const QString&, const QString&) { return QStringLiteral("KEPT.TXT"); });
             controls(*w.form).FileMenuSave->trigger();
         },
         QStringLiteral("Saved 6 reports to Archive/KEPT\\.TXT")},
        {"an archive load",
         [](Window& w, const TempWorkingFolder& day) {
             // The archive is a copy of the day's own text, so loading it gives 7 reports, as many
             // as the options row below lists.
             day.write("Archive/KEPT.TXT", day.read("Morvanta.TXT"));
             w.form->setTextAsker([](const QString&, const QString&) { return QStringLiteral("KEPT.TXT"); });
             controls(*w.form).FileMenuLoad->trigger();
         },
         QStringLiteral("Loaded the archive Archive/KEPT\\.TXT: 7 reports, in place of the day")},
        {"a load of an archive that is not there",
         [](Window& w, const TempWorkingFolder&) {
             // Even a name that is not found must end as a line in the status bar: the test
             // accepts no error box for any row.
             w.form->setTextAsker([](const QString&, const QString&) { return QStringLiteral("NOSUCH"); });
             controls(*w.form).FileMenuLoad->trigger();
         },
         QStringLiteral("There is no archive NOSUCH in the Archive folder: nothing was loaded")},
        {"a scratch edit saved",
         [](Window& w, const TempWorkingFolder&) {
             // Edit works on the report on show, so A01Aqu is selected first; the outcome line
             // then has to name it.
             controls(*w.form).ReportListBox->setCurrentRow(entryIndex(*w.form, "A01Aqu"));
             pressModal([](QWidget* modal) {
                 auto* edit = qobject_cast<TEditForm*>(modal);
                 QVERIFY(edit);
                 edit->EditMemo->appendPlainText(QStringLiteral("a note of my own"));
                 edit->EditOK->click();
             });
             controls(*w.form).MenuEdit->trigger();
         },
         QStringLiteral("Saved the edit of A01Aqu")},
        {"a scratch with a guide on show",
         [](Window& w, const TempWorkingFolder&) {
             // The guide takes the report's place in the viewer, so Edit has to refuse with a
             // line. No dialog is armed, and one that opened would hold up trigger().
             controls(*w.form).AReport->trigger();
             controls(*w.form).MenuEdit->trigger();
         },
         QStringLiteral("No report is on show: show the report to edit from the list")},
        {"the options applied",
         [](Window& w, const TempWorkingFolder&) {
             pressModal([](QWidget* modal) {
                 auto* options = qobject_cast<TOptionsForm*>(modal);
                 QVERIFY(options);
                 options->OptionsOk->click();
             });
             controls(*w.form).OptionsMenu->trigger();
         },
         QStringLiteral("Applied the options: 7 reports listed")},
        {"zoomed in",
         [](Window& w, const TempWorkingFolder&) { w.form->findChild<QAction*>(QStringLiteral("ZoomIn"))->trigger(); },
         QStringLiteral("Zoom 110 %")},
        {"back to the usual size",
         [](Window& w, const TempWorkingFolder&) {
             // Zooms in first so that the reset has something to undo.
             w.form->findChild<QAction*>(QStringLiteral("ZoomIn"))->trigger();
             w.form->findChild<QAction*>(QStringLiteral("ZoomReset"))->trigger();
         },
         QStringLiteral("Zoom 100 %: the usual size")},
        {"zoomed out past the smallest size",
         [](Window& w, const TempWorkingFolder&) {
             // If each step takes off 10 points, as ZoomIn adds them, 50 % is reached after five;
             // the remaining steps push against the end, which brings the line about the smallest
             // size.
             for (int i = 0; i < 12; ++i) w.form->findChild<QAction*>(QStringLiteral("ZoomOut"))->trigger();
         },
         QStringLiteral("Zoom 50 %: the viewer's smallest size")},
    };
    return cases;
}

}  // namespace

// Runs each row of outcomeCases() in a folder and window of its own, then puts the same checks to
// all: no error box, no dialog left open, one matching line that stays. Only the chosen printer
// and the URL handler are shared between rows.
class OutcomeWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The print stack selects by index, so the "Laser" queue added in main() is looked up by
        // name first.
        const int index = static_cast<int>(printStack().installedPrinters().indexOf(QStringLiteral("Laser")));
        QVERIFY(index >= 0);
        printStack().setCurrentPrinterIndex(index);
        // From here on, file URLs opened through QDesktopServices go to urls_ and start no
        // program. The handler is registered for the whole process, so cleanupTestCase() takes it
        // off before urls_ is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls_, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void eachOutcomeIsOneLineInTheStatusBar_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < outcomeCases().size(); ++i)
            QTest::addRow("%s", outcomeCases()[i].name) << static_cast<int>(i);
    }
    void eachOutcomeIsOneLineInTheStatusBar() {
        QFETCH(int, index);
        const OutcomeCase& row = outcomeCases()[static_cast<std::size_t>(index)];
        // Declared in the order folder, error collector, window, so they are destroyed in reverse
        // and the window never outlives what it works with.
        TempWorkingFolder day;
        writeSampleDay(day);
        ErrorBoxes boxes;
        Window w = openWindow(day);
        // The window must really be shown: isVisible() of the folder button, checked below, is
        // false for a child of a hidden window.
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        // Starts from an empty line, so the text found afterwards can only come from this row's
        // action.
        QVERIFY(controls(*w.form).OutcomeLabel->text().isEmpty());

        row.act(w, day);

        QCOMPARE(boxes.messages, QStringList{});
        QVERIFY2(!QApplication::activeModalWidget(), "a box was left to click away");
        const QString line = controls(*w.form).OutcomeLabel->text();
        // Anchored at both ends: "Printed 6 reports as job 0001" with anything before or after it
        // does not match.
        const QRegularExpression expected(QRegularExpression::anchoredPattern(row.expected));
        QVERIFY2(expected.match(line).hasMatch(), qPrintable(line));
        // A later event loop run leaves the line as it was, until the next outcome.
        QTest::qWait(50);
        QCOMPARE(controls(*w.form).OutcomeLabel->text(), line);

        // Only the export's line offers a folder, and the folder is the PDF's.
        auto* openFolder = w.form->findChild<QToolButton*>(QStringLiteral("OpenFolderButton"));
        QVERIFY(openFolder);
        const bool exported = line.startsWith(QStringLiteral("Exported"));
        // Compared in both directions: shown after an export, hidden after every other outcome.
        QCOMPARE(openFolder->isVisible(), exported);
        if (exported) {
            urls_.opened.clear();
            openFolder->click();
            const QString folder = QString::fromStdString(day.root().parent_path().string());
            QCOMPARE(urls_.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
            std::filesystem::remove(exportPath(day).toStdString());
            // The next outcome takes the offer away with the line.
            controls(*w.form).clearALL->click();
            // PRINT with nothing checked is the cheapest next outcome: it writes a new line
            // without starting a job.
            controls(*w.form).PrintButton->click();
            QVERIFY(!openFolder->isVisible());
        }
    }

private:
    // A member rather than a local of the test, since the handler registered in initTestCase()
    // points to it until cleanupTestCase().
    UrlCatcher urls_;
};

// The server and its queue are set up before QApplication and the test, so initTestCase() can find
// "Laser"; being declared earlier, they also outlast both.
int main(int argc, char** argv) {
    PrivateSession session;
    PrivateCups server;
    server.addRawQueue("Laser");
    server.setDefault("Laser");
    QApplication app(argc, argv);
    OutcomeWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OutcomeWindowTest.moc"
