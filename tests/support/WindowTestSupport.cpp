// SPDX-License-Identifier: MIT
#include "tests/support/WindowTestSupport.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/Accessibility.h"
#include "app/ErrorBox.h"
#include "app/FindAllPanel.h"
#include "app/FindBar.h"
#include "app/GoToRace.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/PrinterXForm.h"
#include "app/ReportListModel.h"
#include "app/ReportViewer.h"
#include "app/UpDown.h"
#include "app/WatchDialog.h"
#include "platform/TextLines.h"
#include "tests/support/Programs.h"

namespace morvanta::test {
namespace {

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

template <class T>
T* optional(const TMainForm& form, const char* name) {
    return form.findChild<T*>(QLatin1String(name));
}

template <class T>
T* required(const TMainForm& form, const char* name) {
    T* found = optional<T>(form, name);
    if (!found) qFatal("the main window has no control named %s of the expected kind", name);
    return found;
}

}  // namespace

const std::vector<SampleReport>& sampleReports() {
    static const std::vector<SampleReport> reports = {
        {"B01Aqu", "B1AQ", "BRATINGS-AQU"},     {"E01Aqu", "E1AQ", "PERFORMANCES-AQU"},
        {"A01Aqu", "A1AQ", "ARATINGS-AQU"},     {"X01Aqu", "X1AQ", "MAINTRACK-AQU"},
        {"A01Bel", "A1BE", "ARATINGS-BEL"},     {"A01Tam", "A1TA", "ARATINGS-TAM"},
        {"E01Tam", "E1TA", "PERFORMANCES-TAM"},
    };
    return reports;
}

std::vector<std::string> sampleReportLines(const SampleReport& report) {
    std::vector<std::string> lines;
    lines.push_back("\f@" + report.name + "  Morvanta");
    std::string id = "  " + report.token;
    // Pads the line so that "ID: " starts at offset 24; the line after it has its "ID: " near the
    // start instead.
    id.resize(24, ' ');
    lines.push_back(id + "ID: " + report.idCode + " old tail");
    lines.push_back("  ID: " + report.idCode + " stays as it is");
    lines.push_back("");
    lines.push_back("  1  Horse One  " + report.token + "  98 \xB3 87");
    lines.push_back("  2  Horse Two  " + report.token + "  91 \xB3 85");
    // Only reports whose name begins with E get the graph, with ten race lines between its two
    // borders.
    if (report.name[0] == 'E') {
        lines.push_back("   \xDA" + repeat('\xC4', 8) + "\xC2" + repeat('\xC4', 7) + " graph");
        for (int race = 1; race <= 10; ++race) {
            std::string line = "   race " + std::to_string(race);
            // The line must be widened first, as offsets 41 and 63 are written next. They are the
            // ones performanceLineCount looks for.
            line.resize(70, ' ');
            line[41] = '\xB3';
            line[63] = '\xB3';
            lines.push_back(line);
        }
        lines.push_back("   \xC0" + repeat('\xC4', 8) + "\xC1" + repeat('\xC4', 12) + "\xD9");
    }
    lines.push_back("  end of " + report.token);
    return lines;
}

// Each comparison adds 0 or 1, and the length is tested before offset 63 is read. A sample E
// report counts 10; its horse lines hold the same byte but are too short.
int performanceLineCount(const std::vector<std::string>& lines) {
    int count = 0;
    for (const std::string& line : lines) count += line.size() >= 64 && line[41] == '\xB3' && line[63] == '\xB3';
    return count;
}

void writeSampleDay(const TempWorkingFolder& day, std::string_view reportTypes, std::string_view settings) {
    std::string text;
    for (const SampleReport& report : sampleReports())
        for (const std::string& line : sampleReportLines(report)) text += line + "\r\n";
    day.write("Morvanta.TXT", text);
    day.write("Exec/Morvanta.OPT", "0000\r\n" + std::string(reportTypes) + "\r\n@ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n" +
                                       std::string(settings) + "\r\n");
}

MainControls::MainControls(const TMainForm& form)
    : RaceDate(required<QLabel>(form, "RaceDate")),
      ReportListBox(required<TReportListBox>(form, "ReportListBox")),
      listModel(required<TReportListModel>(form, "ReportListModel")),
      checkALL(required<QPushButton>(form, "checkALL")),
      clearALL(required<QPushButton>(form, "clearALL")),
      PrintButton(required<QPushButton>(form, "PrintButton")),
      FontSelect(required<TUpDown>(form, "FontSelect")),
      SpinFont(required<TPressableLabel>(form, "SpinFont")),
      PrintCounter(required<QLabel>(form, "PrintCounter")),
      PrintSimo(required<QPushButton>(form, "PrintSimo")),
      options(required<QPushButton>(form, "options")),
      ListBox1(required<QListWidget>(form, "ListBox1")),
      viewer(required<TReportViewer>(form, "MainMemo")),
      MainMemo(viewer),
      findBar(required<TFindBar>(form, "FindBar")),
      FileMenuSave(required<QAction>(form, "FileMenuSave")),
      FileMenuLoad(required<QAction>(form, "FileMenuLoad")),
      FileMenuOpenDay(required<QAction>(form, "FileMenuOpenDay")),
      MenuEdit(required<QAction>(form, "MenuEdit")),
      OptionsMenu(required<QAction>(form, "OptionsMenu")),
      N1(required<QMenu>(form, "N1")),
      AReport(required<QAction>(form, "AReport")),
      EReport(required<QAction>(form, "EReport")),
      test1(required<QAction>(form, "test1")),
      PrintMenu(required<QMenu>(form, "PrintMenu")),
      PreviewMenu(required<QAction>(form, "PreviewMenu")),
      ExportPdfMenu(required<QAction>(form, "ExportPdfMenu")),
      PreferencesMenu(required<QAction>(form, "PreferencesMenu")),
      FindMenuFind(required<QAction>(form, "FindMenuFind")),
      FindMenuAll(required<QAction>(form, "FindMenuAll")),
      FindMenuRace(required<QAction>(form, "FindMenuRace")),
      FindMenuWatch(required<QAction>(form, "FindMenuWatch")),
      PlaceLabel(required<QLabel>(form, "PlaceLabel")),
      OutcomeLabel(required<QLabel>(form, "OutcomeLabel")),
      watchNames(required<TWatchNames>(form, "WatchNames")),
      JobProgress(optional<QProgressDialog>(form, "JobProgress")),
      findAll(optional<TFindAllPanel>(form, "FindAllPanel")),
      goToRace(optional<TGoToRace>(form, "GoToRace")),
      watchDialog(optional<TWatchDialog>(form, "WatchDialog")) {}

Window openWindow(const TempWorkingFolder& day) {
    Window window;
    window.form = std::make_unique<TMainForm>(day.folder());
    window.options = new TOptionsForm(window.form.get());
    window.printerX = new TPrinterXForm(window.form.get());
    window.form->attachDialogs(window.options, nullptr, window.printerX, nullptr);
    return window;
}

// Call this before opening the dialog: a modal dialog blocks its caller, and the timer then fires
// from the dialog's own event loop. The returned flag tells the test whether the action ran.
std::shared_ptr<bool> whenModalShown(std::function<void(QWidget*)> action) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto ticks = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ran, ticks, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // Gives up after ten seconds rather than acting on some later test's dialog.
        if (++*ticks > 1000) timer->deleteLater();
        if (!modal || !modal->isVisible() || *ran) return;
        *ran = true;
        // The flag is set and the timer stopped before the action, which may run an event loop of
        // its own in which another tick would act a second time.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
    return ran;
}

ErrorBoxes::ErrorBoxes() {
    // The hook holds `this`, so the destructor has to replace it before the object is gone.
    SetErrorBoxHook([this](const QString& message) { messages << message; });
}

ErrorBoxes::~ErrorBoxes() {
    // A box nobody expected is still never modal in a test: it is printed and remembered.
    SetErrorBoxHook([](const QString& message) { qWarning("unexpected error box: %s", qPrintable(message)); });
}

WindowDay::WindowDay(const std::string& dayText) {
    dir.write("Morvanta.TXT", dayText);
    form = std::make_unique<TMainForm>(dir.folder());
    form->setTextAsker([this](const QString& title, const QString& prompt) -> std::optional<QString> {
        asked << title + QLatin1Char('|') + prompt;
        // An empty queue cancels the prompt just as "<cancel>" does, so a prompt without a
        // prepared answer cannot block the test; it still shows up in `asked`.
        if (answers.isEmpty() || answers.front() == QLatin1String("<cancel>")) {
            if (!answers.isEmpty()) answers.pop_front();
            return std::nullopt;
        }
        return answers.takeFirst();
    });
}

// The window goes before the error boxes' hook and the folder.
WindowDay::~WindowDay() { form.reset(); }

QString pdfTextOf(const std::filesystem::path& pdf) { return QString::fromStdString(pdfText(pdf)); }

// A failed QVERIFY returns from this function only, so the calling test goes on with its next
// statement.
void checkPrintFilesGone(const TempWorkingFolder& day) {
    QVERIFY(!day.exists("Morvanta.PRN"));
    QVERIFY(!day.exists("Morvanta.PCL"));
}

// Gives the first entry whose list text equals `text` exactly, or -1 when there is none.
int entryIndex(const TMainForm& form, std::string_view text) {
    for (std::size_t i = 0; i < form.day().list().entries.size(); ++i)
        if (ListText(form.day().reports(), form.day().list().entries[i]) == text) return static_cast<int>(i);
    return -1;
}

}  // namespace morvanta::test
