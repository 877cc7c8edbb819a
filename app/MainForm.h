// SPDX-License-Identifier: MIT
// The main window: the report list, the viewer, the print controls and the menus, and the state
// the handlers share. Handlers stay thin: they call the core and display what it returns.
//
// The handlers live in several files: MainForm.cpp (start-up, shutdown, list and viewer, help
// menu, ListBox1), MainFormPrint.cpp (PRINT, output modes, printer dialogs, current view, the
// options dialog), MainFormSimo.cpp (schedule printing and its options), MainFormArchive.cpp
// (archive save and load, the scratch editor).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QMainWindow>

#include "app/ReportListModel.h"
#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/ReportFiles.h"
#include "platform/WorkingFolder.h"
#include "print/OutputModes.h"
#include "print/PrintJob.h"
#include "schedule/Schedule.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace morvanta {

class TOptionsForm;
class TEditForm;
class TPrinterXForm;
class TSimoOpts;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    /// Creates the window and runs the start-up sequence (DirtyUp) with the working folder of
    /// the captured user profile. The four dialogs do not exist yet.
    explicit TMainForm(QWidget* parent = nullptr);
    /// The same with a given working folder (window tests).
    explicit TMainForm(const WorkingFolder& folder, QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The dialogs, created after the main window in the order options, editor, PCL printer,
    /// schedule options.
    void attachDialogs(TOptionsForm* options, TEditForm* edit, TPrinterXForm* printerX, TSimoOpts* simoOpts);

    /// The one way a file is put into the viewer: `name` is relative to the working folder (a
    /// report file, "Help/A-Report.HLP"). A missing file changes nothing; returns whether shown.
    bool ShowReportFile(std::string_view name);
    /// Loads the file at `path` into the viewer without touching the current report path.
    void LoadViewer(const std::filesystem::path& path);

    /// Cuts Morvanta.TXT (when there is one) into report files and builds the list with the
    /// performance limit pending, as at start-up and after an archive load; then the rebuild's
    /// check marks, the list and its first report. Throws IoError.
    void CutAndListReportText();
    /// Shows `list` anew in ReportListBox (entries, check marks, selection).
    void ShowList();
    /// The report file of a list entry ("" for a blank entry).
    std::string EntryFile(int entry) const;
    /// The files of the checked entries, in list order.
    std::vector<std::string> CheckedFiles() const;

    // ---- controls, by their role names ---------------------------------------------------------
    TReportListBox* ReportListBox = nullptr;
    /// The rows of ReportListBox, read from `list` and `reports`; every mark goes through it.
    TReportListModel* listModel = nullptr;
    QPlainTextEdit* MainMemo = nullptr;
    QLabel* RaceDate = nullptr;
    QPushButton* PrintButton = nullptr;
    QSpinBox* FontSelect = nullptr;  ///< 0..7 wrapping; position 7 - output mode
    QLabel* SpinFont = nullptr;
    QLabel* PrintCounter = nullptr;
    QPushButton* checkALL = nullptr;
    QPushButton* clearALL = nullptr;
    QPushButton* PrintSimo = nullptr;
    QPushButton* options = nullptr;  ///< "line spacing options"
    QListWidget* ListBox1 = nullptr;
    QPushButton* SaveButton = nullptr;  ///< hidden
    QPushButton* LoadButton = nullptr;  ///< hidden
    QAction* FileMenuSave = nullptr;
    QAction* FileMenuLoad = nullptr;
    QAction* MenuEdit = nullptr;
    QAction* OptionsMenu = nullptr;
    QMenu* N1 = nullptr;
    QAction* AReport = nullptr;
    QAction* EReport = nullptr;
    QAction* test1 = nullptr;  ///< "PRINT Current View  Only"

    // ---- state shared by the handlers ----------------------------------------------------------
    WorkingFolder folder;
    std::string programPath;
    Options optionsRecord;
    ReportNameList reports;
    ScheduleTable schedule;
    ReportListModel list;
    std::filesystem::path currentReportPath;
    bool limitPending = true;
    OutputState output;
    JobCounter jobCounter;
    int BackMark = -1;
    int BackTarget = -1;
    SimoSettings simo;
    /// Asks for a line of text (input box: title, prompt, empty default); nullopt when cancelled.
    /// Empty: the standard input box. Window tests put scripted answers here.
    std::function<std::optional<QString>(const QString& title, const QString& prompt)> AskText;

    TOptionsForm* optionsForm = nullptr;
    TEditForm* editForm = nullptr;
    TPrinterXForm* printerXForm = nullptr;
    TSimoOpts* simoOpts = nullptr;

public slots:
    // MainForm.cpp
    void ReportBoxClick();
    void ReportListBoxDblClick();
    void CheckAllClick();
    void ClearAllClick();
    void WTFClick();
    void WTFClickA();
    void WTFClickE();
    // MainFormPrint.cpp
    void PrintButtonClick();
    void FontSelectClick();
    void SpinFontDblClick();
    void Quickie();
    void OptionsMenuClick();
    // MainFormSimo.cpp
    void PrintSimoClick();
    void optionsClick();
    // MainFormArchive.cpp
    void SaveButtonClick();
    void LoadButtonClick();
    void MenuEditClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void DirtyUp();
    /// Shutdown: rejoin, then save the options; false (after one error box) when it failed.
    bool CleanUp();
    void ReportListBoxKeyPress(int key);
    void ListBox1MouseDown();
    void ListBox1MouseUp();
    /// Restores the output-mode state from the options' flags word (start-up step 5).
    void RestoreOutputMode();

    /// Set by a double click on SpinFont, so the release that ends it is not taken for a click.
    bool spinFontDoubleClicked_ = false;
};

}  // namespace morvanta
