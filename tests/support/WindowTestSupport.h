// SPDX-License-Identifier: MIT
// What the window tests share: a small prepared race day, the main window with its dialogs, a
// started day with its error boxes and scripted input boxes, driving a modal dialog, and reading
// back what the windows printed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/Accessibility.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempWorkingFolder.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QWidget;

namespace morvanta {
class TFindAllPanel;
class TFindBar;
class TGoToRace;
class TMainForm;
class TOptionsForm;
class TPrinterXForm;
class TReportListBox;
class TReportListModel;
class TReportViewer;
class TUpDown;
class TWatchDialog;
class TWatchNames;
}  // namespace morvanta

namespace morvanta::test {

/// One report of the prepared day.
struct SampleReport {
    std::string name;    ///< report name and file name
    std::string idCode;  ///< the four characters after "ID: "
    std::string token;   ///< a word that only this report contains
};

/// B, E, A and X reports of "Aqu" (group Y), A of "Bel" (group Y), A and E of "Tam" (group A).
const std::vector<SampleReport>& sampleReports();

/// The lines of a sample report: its marker line, an identification line to stamp, one whose
/// "ID: " stands too early to be stamped, and a few body lines; E reports hold a graph of ten
/// performance lines.
std::vector<std::string> sampleReportLines(const SampleReport& report);

/// Writes Morvanta.TXT of the sample reports and Exec/Morvanta.OPT with the given followed
/// report types and settings line.
void writeSampleDay(const TempWorkingFolder& day, std::string_view reportTypes = "AXEB",
                    std::string_view settings = "27");

/// The main window on `day` with the options and PCL printer dialogs attached (children of it).
struct Window {
    std::unique_ptr<TMainForm> form;
    TOptionsForm* options = nullptr;
    TPrinterXForm* printerX = nullptr;
};
Window openWindow(const TempWorkingFolder& day);

/// The main window's controls, found by their object names as a user's tools find them. The
/// window always has the first ones (a missing one ends the test at once, naming it); the last
/// ones are null until first used.
struct MainControls {
    explicit MainControls(const TMainForm& form);

    QLabel* RaceDate;
    TReportListBox* ReportListBox;
    TReportListModel* listModel;
    QPushButton* checkALL;
    QPushButton* clearALL;
    QPushButton* PrintButton;
    TUpDown* FontSelect;
    TPressableLabel* SpinFont;
    QLabel* PrintCounter;
    QPushButton* PrintSimo;
    QPushButton* options;
    QListWidget* ListBox1;
    TReportViewer* viewer;
    QPlainTextEdit* MainMemo;  ///< the viewer, as the text control it is
    TFindBar* findBar;
    QAction* FileMenuSave;
    QAction* FileMenuLoad;
    QAction* FileMenuOpenDay;
    QAction* MenuEdit;
    QAction* OptionsMenu;
    QMenu* N1;
    QAction* AReport;
    QAction* EReport;
    QAction* test1;
    QMenu* PrintMenu;
    QAction* PreviewMenu;
    QAction* ExportPdfMenu;
    QAction* PreferencesMenu;
    QAction* FindMenuFind;
    QAction* FindMenuAll;
    QAction* FindMenuRace;
    QAction* FindMenuWatch;
    QLabel* PlaceLabel;
    QLabel* OutcomeLabel;
    TWatchNames* watchNames;

    QProgressDialog* JobProgress;
    TFindAllPanel* findAll;
    TGoToRace* goToRace;
    TWatchDialog* watchDialog;
};
/// The controls of `form` as they stand now (a control made on first use shows up after it).
inline MainControls controls(const TMainForm& form) { return MainControls(form); }

/// Runs `action` on the next modal dialog once it is shown (from inside its event loop); the
/// action should close it. Returns a flag that tells whether the action ran.
std::shared_ptr<bool> whenModalShown(std::function<void(QWidget*)> action);

/// Collects every error box message until destroyed.
class ErrorBoxes {
public:
    ErrorBoxes();
    ~ErrorBoxes();
    QStringList messages;
};

/// A started day: a working folder with the report text given, the main window after its
/// start-up (no dialogs attached), the error boxes it showed, and the input boxes it asked,
/// answered from `answers` ("<cancel>" cancels one; none left cancels too).
struct WindowDay {
    explicit WindowDay(const std::string& dayText);
    ~WindowDay();
    WindowDay(const WindowDay&) = delete;
    WindowDay& operator=(const WindowDay&) = delete;

    TempWorkingFolder dir;
    ErrorBoxes boxes;
    QStringList& errors = boxes.messages;
    QStringList asked;  ///< "title|prompt" of every input box
    QStringList answers;
    std::unique_ptr<TMainForm> form;
};

/// The text of a PDF, read back by pdftotext in layout mode.
QString pdfTextOf(const std::filesystem::path& pdf);

/// Checks (with QVERIFY) that no print file, Morvanta.PRN or Morvanta.PCL, is left in `day`.
void checkPrintFilesGone(const TempWorkingFolder& day);

/// Index of the list entry whose text is `text`, -1 when there is none.
int entryIndex(const TMainForm& form, std::string_view text);

/// Number of lines in `lines` that are performance lines of the sample graph.
int performanceLineCount(const std::vector<std::string>& lines);

}  // namespace morvanta::test
