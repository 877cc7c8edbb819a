// SPDX-License-Identifier: MIT
// The main window: the report list, the viewer, the print controls and the menus. The day's
// state and every step on its files are the Day's; a handler reads its widgets, calls one verb
// of the day and shows the result.
//
// The handlers live in several files: MainForm.cpp (building the window, start-up, shutdown,
// list and viewer, help menu, ListBox1), MainFormPrint.cpp (PRINT, output modes, printer dialogs, current view, the
// options dialog), MainFormSimo.cpp (schedule printing and its options), MainFormArchive.cpp
// (archive save and load, the scratch editor), MainFormDayFile.cpp (opening a day file),
// MainFormJobs.cpp (print jobs on their worker thread with their progress, preview, PDF export,
// print preferences).
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QMainWindow>

#include "app/JobRunner.h"
#include "app/ReportListModel.h"
#include "app/Settings.h"
#include "app/UpDown.h"
#include "platform/WorkingFolder.h"
#include "session/Day.h"
#include "search/RaceHeaders.h"
#include "search/ReportSearch.h"

class QAction;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressDialog;
class QTimer;
class QToolButton;
class QTreeWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;

namespace morvanta {

class TOptionsForm;
class TPressableLabel;
class TEditForm;
class TPrinterXForm;
class TSimoOpts;
class TReportViewer;
class TFindBar;
class TArchivePicker;
class TFindAllPanel;
class TWatchNames;
class TWatchDialog;
class TGoToRace;
class TNoteKeeper;
struct KeptDay;
struct PastHit;
class TNotesDialog;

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
    /// Shows the day's list anew in the report list (entries, check marks, selection).
    void ShowList();

    /// The day the window shows: its state, read by tests and the other windows.
    const Day& day() const { return day_; }
    /// The schedule settings the schedule options dialog stores to.
    SimoSettings& scheduleSettings() { return day_.scheduleSettings(); }

    /// Asks for a line of text (title, prompt; empty default); nullopt when cancelled. Unset:
    /// the standard input box. Window tests and drivers give scripted answers.
    using TextAsker = std::function<std::optional<QString>(const QString& title, const QString& prompt)>;
    void setTextAsker(TextAsker asker) { askText_ = std::move(asker); }
    /// Chooses a day file; nullopt when cancelled. Unset: the file dialog.
    using DayFileChooser = std::function<std::optional<QString>()>;
    void setDayFileChooser(DayFileChooser chooser) { chooseDayFile_ = std::move(chooser); }

    /// Takes `source` as the day's data file (Day::OpenDayFile) and shows the new day: its
    /// race date, its list and first report. False after one error box; the day on show stays.
    bool OpenDayFile(const std::filesystem::path& source);

    TOptionsForm* optionsDialog() const { return optionsForm; }
    TEditForm* editDialog() const { return editForm; }
    TPrinterXForm* printerXDialog() const { return printerXForm; }
    TSimoOpts* simoOptsDialog() const { return simoOpts; }

    /// True while a print job runs on its worker thread.
    bool JobRunning() const;
    /// Runs the event loop until no job runs and the last one's end has been shown.
    void WaitForJob();
    /// Asks the running job to stop at its next sheet, as its Cancel button does.
    void CancelJob();
    /// Asked when the window closes during a job: true to wait for it, false to cancel it.
    /// Empty: a message box. Window tests put scripted answers here.
    using JobCloseAsker = std::function<bool(const QString& job)>;
    void setJobCloseAsker(JobCloseAsker asker) { askJobClose_ = std::move(asker); }
    /// Asked for the file an export writes, given the suggested one; empty cancels. Empty: the
    /// file dialog.
    using PathAsker = std::function<QString(const QString& suggested)>;
    void setExportPathAsker(PathAsker asker) { askExportPath_ = std::move(asker); }

    /// Every report of the day, listed or not, with its file: what a search looks through.
    std::vector<SearchTarget> SearchTargets() const;
    /// An outcome in the status bar, in plain words, kept until the next one.
    void ShowOutcome(const QString& message);
    /// The same of an outcome that wrote a file: the status bar offers to open its folder.
    void ShowOutcome(const QString& message, const QString& folder);
    /// Stops every search across the reports and waits for it, before the day's files change.
    void StopSearches();
    /// Keeps the day just decoded among the past days, on a thread of their own.
    void KeepDay();
    /// Archive, Past Days, and Find, Find in Past Days.
    void PastDaysClick();
    void FindInPastDaysClick();
    /// Find, Add Note (the name from the selection or the find text), and Find, Notes.
    void AddNoteClick();
    void NotesClick();
    /// A hit of Find in Past Days on the day on show, shown in this window; false when the day
    /// on show is another.
    bool ShowTodaysHit(const KeptDay& kept, const PastHit& hit);
    /// What became of the database when it opened (damaged and begun anew, locked, ...), said
    /// once in the status bar; the rest of the program works without it.
    void ShowHistoryProblem();
    /// `note` of the settings file's start, or else why the settings cannot be kept, said in the
    /// status bar; a later failure to keep them is said there once.
    void ShowSettingsProblem(const QString& note);
    /// The names with notes marked in the report on show, their notes on hover.
    void MarkNoted();
    /// Makes the "Notes in This Report" panel and its dock, once; `toggle` follows whether it shows.
    void MakeNotesPanel(QAction* toggle);

public slots:
    /// A day file handed over by a second copy of the program: the window comes to the front
    /// and asks before it replaces the day on show.
    void OfferDayFile(const std::filesystem::path& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // MainForm.cpp
    void ReportBoxClick();
    void ReportListBoxDblClick();
    void CheckAllClick();
    void ClearAllClick();
    void WTFClick();
    void WTFClickA();
    void WTFClickE();
    void AboutClick();
    // MainFormPrint.cpp
    void PrintButtonClick();
    void FontSelectClick();
    void SpinFontDblClick();
    void Quickie();
    void OptionsMenuClick();
    // MainFormSimo.cpp
    void PrintSimoClick();
    void optionsClick();
    // MainFormJobs.cpp
    void PreviewClick();
    void ExportPdfClick();
    void PreferencesClick();
    // MainFormArchive.cpp
    void SaveButtonClick();
    void LoadButtonClick();
    void MenuEditClick();
    // MainFormDayFile.cpp
    void FileMenuOpenDayClick();
    /// Lists the day files opened last in Archive → Open Recent.
    void UpdateRecentMenu();
    // MainFormFind.cpp
    void FindClick();
    void FindAllClick();
    void GoToRaceClick();
    void WatchClick();
    void WatchSelectionClick();
    void UpdatePlace();

private:
    void BuildPastDays();
    // ---- building the window, by area (MainForm.cpp) -------------------------------------------
    void BuildWindow();
    /// The race date, the report list and Check ALL / Clear ALL.
    void BuildListArea(QWidget* central);
    /// PRINT and the output mode, the job number, the schedule and line spacing buttons and
    /// ListBox1. The archive's Save and Load are in its menu alone: hidden buttons beside them
    /// would only be found by a screen reader.
    void BuildPrintArea(QWidget* central);
    /// The viewer with the ruler it starts with.
    void BuildViewer(QWidget* central);
    /// The two areas side by side: the controls on the left, the viewer and the find bar right.
    void LayOutAreas(QWidget* central);
    /// The menu bar from the left, and every menu's and button's handler.
    void BuildMenus();
    void ConnectControls();
    /// The print menu and the job machinery (MainFormJobs.cpp).
    void BuildPrintMenu(QMenuBar* bar);
    /// The find bar, the status bar, the find menu and its shortcuts, the keyboard paths, the
    /// accessible names, and the remembered zoom (MainFormFind.cpp).
    void BuildReadingParts();

    /// Zooms the viewer to `steps` and names the size reached in the status bar.
    void ZoomTo(int steps);
    /// Asked when the window closes during a job: true to wait for it, false to cancel it. The
    /// question follows the job's sheets and goes by itself when the job ends.
    bool AskWaitForJob();
    /// Where the running job stands: "sheet 3 of 18", "preparing the sheets…", "cancelling…".
    QString JobStateText() const;
    /// Puts a file's text (read by the day) into the viewer, whichever file it is.
    void LoadViewer(std::string text);
    /// Asks through the text asker, or the standard input box.
    std::optional<QString> AskText(const QString& title, const QString& prompt, const QString& text = QString());
    /// Asks until the answer is a valid archive name; nullopt when it is empty or cancelled.
    /// `offered`: the archive files to pick from.
    std::optional<std::string> AskArchiveName(const QString& title, const QString& prompt,
                                              const std::vector<std::string>* offered = nullptr);
    /// Shows a report at a line with `text` found there, as a chosen hit does.
    void ShowHit(const SearchTarget& target, std::size_t line, std::size_t column, const QString& text, bool matchCase,
                 bool wholeWords);
    /// Names the archive on show in the race date label and the title; an empty name: the day.
    void ShowArchiveOnShow(const QString& name);
    /// Asks whether to open the handed-over day file, once no dialog or print job is in the way.
    void AskToOpenDayFile(const std::filesystem::path& source);
    /// A help text in the viewer; a failure to read it is shown in a box.
    void ShowHelp(std::string_view file);
    /// After the start-up or a rebuild: the list, and its first report in the viewer.
    void ShowListAndFirstReport();
    /// At the start-up: the report and line on show at the last close, when this is their day
    /// and the report is still there; false, showing nothing, otherwise.
    bool ShowRememberedPlace();
    /// The day's report file on show ("" for a help text, an archive's note or none).
    std::string ShownReportFile() const;
    /// Selects the list entry of `file`, when the list shows it, without showing it again.
    void SelectEntryOf(const std::string& file);
    /// The paper choices of the PCL printer dialog (none without it).
    Paper ChosenPaper() const;
    void RestoreGeometry();
    /// Saves geometry, zoom, find text and `place` (the report and line on show, taken before
    /// the close joined the report files back).
    void SaveReadingState(const AppSettings::ReadingPlace& place);
    /// The watched names highlighted in the report on show.
    void MarkWatched();
    /// Makes the "Watched Today" panel under the viewer, once.
    void MakeWatchPanel();
    void MakeFindAllPanel();
    /// Shows a panel of readingSplit, if hidden, with its height taken from the viewer.
    void ShowReadingPanel(QWidget* panel);
    /// A day was listed: with names watched, the panel shows where they appear in it.
    void ShowWatchedForDay();
    /// What the start-up sequence left for the window: the race date label's text once the
    /// sequence reached it, and its failure, if any.
    struct DayStart {
        std::optional<std::string> raceDate;
        std::exception_ptr failure;
    };
    /// The start-up sequence on the day and the files, touching no widget (it runs beside
    /// BuildWindow); then DirtyUp shows what it left.
    DayStart StartDay();
    void DirtyUp(const DayStart& started);
    /// Shutdown: rejoin, then save the options; false (after one error box) when it failed.
    bool CleanUp();
    void ReportListBoxKeyPress(int key);
    void ListBox1MouseDown();
    void ListBox1MouseUp();
    /// Restores the output-mode state from the options' flags word (start-up step 5).
    void RestoreOutputMode();

    // ---- jobs (MainFormJobs.cpp) ---------------------------------------------------------------
    /// What the end of a job shows. A finished job: `done`'s line in the status bar (made at
    /// the end, so it can name what the job counted); a cancelled one: `cancelled` there (none
    /// when empty); a failed one: one error box, `failed` and the reason. With `counter` the
    /// job-number panel shows "-OK-" or "Cancelled"; a job that wrote a file names its `folder`,
    /// which the status bar then offers to open. `after` runs once a job ended without failing.
    struct JobReport {
        std::function<QString()> done;
        QString folder;
        QString cancelled;
        QString failed;
        bool counter = false;
        std::function<void()> after;
    };
    /// Runs `work` on a worker thread as the job `label` ("Job 0042"): the controls that could
    /// start or change a job are disabled and the cursor busy until it ends, a progress display
    /// follows after half a second, and `report` tells what its end shows.
    void StartJob(const QString& label, TJobRunner::Work work, JobReport report);
    void JobEnded(TJobRunner::Outcome outcome, const QString& reason);
    void SetJobControlsEnabled(bool on);
    void ShowJobProgress();
    void UpdateJobProgress();

    // ---- controls, by their role names; tests find them by these object names ------------------
    QLabel* RaceDate = nullptr;
    TReportListBox* ReportListBox = nullptr;
    /// The rows of ReportListBox, read from `list` and `reports`; every mark goes through it.
    TReportListModel* listModel = nullptr;
    QPushButton* checkALL = nullptr;
    QPushButton* clearALL = nullptr;
    QPushButton* PrintButton = nullptr;
    TUpDown* FontSelect = nullptr;        ///< 0..7 wrapping; position 7 - output mode
    TPressableLabel* SpinFont = nullptr;  ///< pressed: the printer dialog of the mode
    QLabel* PrintCounter = nullptr;
    QPushButton* PrintSimo = nullptr;
    QPushButton* options = nullptr;  ///< "line spacing options"
    QListWidget* ListBox1 = nullptr;
    TReportViewer* viewer = nullptr;  ///< "MainMemo"
    TFindBar* findBar = nullptr;
    QAction* FileMenuSave = nullptr;
    QAction* FileMenuLoad = nullptr;
    QAction* FileMenuOpenDay = nullptr;  ///< "Open Day File…"
    QMenu* RecentMenu = nullptr;         ///< "Open Recent", the last day files
    QAction* QuitMenu = nullptr;         ///< Ctrl+Q: the window's close
    QAction* AboutMenu = nullptr;        ///< "About Morvanta"
    QAction* PrintMenuPrint = nullptr;   ///< Ctrl+P: PRINT
    QAction* JobNumberMenu = nullptr;    ///< the last job number, in the status bar
    QAction* ViewerFocusMenu = nullptr;  ///< F6
    QAction* ListFocusMenu = nullptr;    ///< Shift+F6
    QAction* MenuEdit = nullptr;
    QAction* OptionsMenu = nullptr;
    QMenu* N1 = nullptr;
    QAction* AReport = nullptr;
    QAction* EReport = nullptr;
    QAction* test1 = nullptr;  ///< "PRINT Current View  Only"
    QMenu* PrintMenu = nullptr;
    QAction* PreviewMenu = nullptr;      ///< "Preview…"
    QAction* ExportPdfMenu = nullptr;    ///< "Export PDF…"
    QAction* PreferencesMenu = nullptr;  ///< "Preferences…"
    QAction* FindMenuFind = nullptr;
    QAction* FindMenuNext = nullptr;
    QAction* FindMenuPrevious = nullptr;
    QAction* FindMenuAll = nullptr;
    QAction* FindMenuRace = nullptr;
    QAction* FindMenuWatch = nullptr;
    QAction* FindMenuWatchSelection = nullptr;
    QAction* ZoomIn = nullptr;
    QAction* ZoomOut = nullptr;
    QAction* ZoomReset = nullptr;
    QLabel* PlaceLabel = nullptr;    ///< "E05Aqu — Race 5 — line 214 of 1,708"
    QLabel* OutcomeLabel = nullptr;  ///< the status bar's last outcome
    /// The running job's progress display, shown half a second into a job (null before).
    QProgressDialog* JobProgress = nullptr;
    QSplitter* readingSplit = nullptr;        ///< the viewer and its find bar above, the panels below
    TFindAllPanel* findAll = nullptr;         ///< made on first use
    TArchivePicker* archivePicker = nullptr;  ///< made on first use
    TWatchNames* watchNames = nullptr;
    TWatchDialog* watchDialog = nullptr;  ///< "Watched Today" in readingSplit, made on first use
    TGoToRace* goToRace = nullptr;        ///< made on first use
    TNoteKeeper* noteKeeper = nullptr;
    TNotesDialog* notesDialog = nullptr;  ///< made on first use
    QDockWidget* notesDock = nullptr;     ///< "Notes in This Report", right of the viewer, made on first use
    QTreeWidget* notesPanel = nullptr;    ///< its names and their notes
    /// The database's problem was said at the start-up: the first keeping of a day says it no more.
    bool quietKeepFailure_ = false;
    std::vector<RaceHeader> shownRaces;  ///< of the report on show

    QToolButton* OpenFolderButton = nullptr;  ///< beside an outcome that wrote a file
    QString outcomeFolder_;                   ///< the folder it opens
    QString baseTitle_;                       ///< the caption the start-up gives the window
    QString raceDateText_;                    ///< the race date label's text for the day itself

    Day day_;
    std::string programPath;
    int BackMark = -1;
    int BackTarget = -1;
    TextAsker askText_;
    DayFileChooser chooseDayFile_;

    TOptionsForm* optionsForm = nullptr;
    TEditForm* editForm = nullptr;
    TPrinterXForm* printerXForm = nullptr;
    TSimoOpts* simoOpts = nullptr;

    /// Set by a double click on SpinFont, so the release that ends it is not taken for a click.
    bool spinFontDoubleClicked_ = false;

    TJobRunner* jobRunner_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QString jobLabel_;
    JobReport jobReport_;
    bool closeAfterJob_ = false;
    /// The user closed "Watched Today": a new listing no longer opens it, Find → Watched Today does.
    bool watchPanelClosed_ = false;
    JobCloseAsker askJobClose_;
    PathAsker askExportPath_;
};

}  // namespace morvanta
