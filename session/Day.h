// SPDX-License-Identifier: MIT
// One race day as the program holds it between start-up and close: the working folder, the
// options, the reports and the list of them, the schedule, the output state and the job
// counter. The window reads its widgets, calls one of these verbs and shows the result; every
// file the day touches is touched here, through the core.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/ReportFiles.h"
#include "platform/PrinterCanvas.h"
#include "platform/WorkingFolder.h"
#include "print/OutputModes.h"
#include "print/PrintJob.h"
#include "print/PrintProgress.h"
#include "schedule/Schedule.h"
#include "search/ReportSearch.h"

namespace morvanta {

/// The paper choices of the PCL printer dialog.
struct Paper {
    bool legal = false;
    bool duplex = false;
};

/// A print job taken from the day at one moment: what it prints and how. It runs on its own
/// (on a worker thread, say) while the window goes on, and touches nothing of the day.
struct PrintJobPlan {
    WorkingFolder folder;
    std::vector<std::string> files;  ///< report files, in list order
    std::string stamp;               ///< the job stamp; empty: the lines go unstamped
    std::uint16_t number = 0;        ///< the job number stamped
    int mode = 0;
    bool legal = false;
    bool duplex = false;
};

/// The schedule lines of the checked tracks, written to SimoDump.LST, and how to print them.
struct SchedulePlan {
    WorkingFolder folder;
    std::string raceDate;  ///< code page 437
    SimoSettings settings;
    bool twoUp = false;
};

/// The steps of the start-up, in order. A failed step ends the start-up there.
enum class StartStep {
    Options,     ///< the saved options, or the defaults written out on a first start
    Shortcut,    ///< the desktop launcher (the window's hook)
    OutputMode,  ///< output mode, legal and duplex from the options' flags word
    JobCounter,  ///< the stored job counter
    HelpTexts,   ///< the help texts and the sample schedule (the window's hook)
    DataFile,    ///< the day's data file, when there is one, becomes the report text (unless it already is)
    ReportList,  ///< report files, schedule table, the list and its marks
    Done,
};

/// What the start-up asks of the window on the way: the steps that need the desktop or the
/// program's resources, and the race date as soon as the data file names it. Empty ones are skipped.
struct StartHooks {
    std::function<void()> desktopShortcut;
    std::function<void()> helpTexts;
    std::function<void(std::uint16_t dayNumber)> raceDate;
};

/// The options dialog's choices: report types in the order A, X, E, B, one flag per row of
/// TrackRows(), the performance limit, and whether the user moved the limit.
struct OptionsChoice {
    std::array<bool, 4> reportTypes{};
    std::vector<bool> trackGroups;
    std::uint16_t performanceLimit = 7;
    bool limitChanged = false;
};

class Day {
public:
    /// The report types of the options dialog's four entries, in its order.
    static constexpr std::array<char, 4> kReportTypeLetters = {'A', 'X', 'E', 'B'};

    explicit Day(WorkingFolder folder);
    Day(const Day&) = delete;
    Day& operator=(const Day&) = delete;

    // ---- start-up and close --------------------------------------------------------------------

    /// Runs the start-up from the options to the list of the day's reports. Throws the first
    /// failure (IoError, std::length_error); the steps before it stay done, the rest are skipped,
    /// and reached() names the step that failed.
    void StartUp(const StartHooks& hooks);
    /// The first start-up step not completed (Done after a whole start-up).
    StartStep reached() const { return reached_; }
    /// The subfolders the start-up found planted by another user (see
    /// WorkingFolder::plantedSubfolders), with why. The start-up goes on without them: with the
    /// default options and job counter when Exec is one (and the day's data file not decoded,
    /// since its subscriber code is kept there), and without the data file when Data is one;
    /// the report text as it stands is listed then. (The window's help-texts hook leaves out a
    /// planted Help.)
    const std::vector<std::pair<std::string, std::string>>& plantedSubfolders() const { return planted_; }
    /// The sentence the window shows of them; empty when there are none.
    std::string PlantedSubfoldersNote() const;
    /// Loads the schedule table, cuts Morvanta.TXT (when there is one) into report files and
    /// builds the list with the performance limit pending, then gives it the rebuild's check
    /// marks. Throws IoError. A schedule that cannot be read changes nothing; a failed cut keeps
    /// the reports of before; once the cut is made its reports are the day's (the close joins
    /// them back) even when building the list fails, and the list is then the one of before.
    void Rebuild();
    /// Joins the report files back into Morvanta.TXT, then saves the options. Throws IoError;
    /// the options are saved only once the report text is whole again, and a failed close may
    /// simply be tried again. A folder standing at the name of either file keeps only that file
    /// from being written (a join not made leaves the report files in place): the close goes
    /// on, and returns what it left unwritten, one sentence each; so does an Exec/ another user
    /// planted (the options are then not saved).
    std::vector<std::string> Close();

    // ---- the list and the viewer ---------------------------------------------------------------

    /// The report file of a list entry ("" for a blank entry or none).
    std::string EntryFile(int entry) const;
    /// The files of the checked entries, in list order (blank entries have none).
    std::vector<std::string> CheckedFiles() const;
    bool AnyChecked() const;
    /// Makes the file `name` (relative to the working folder) the one on show; false, changing
    /// nothing, for an empty name or a file that does not exist.
    bool Show(std::string_view name);
    /// Every report of the day, listed or not, with its file: what a search of all the reports
    /// looks through. A file renamed to another case since the split is found under its new name.
    std::vector<SearchTarget> SearchTargets() const;
    /// The file on show, empty before the first.
    const std::filesystem::path& shownFile() const { return shown_; }
    /// Whether the file on show still stands (a rebuild or a schedule may have come between).
    bool ShownFileStands() const;
    /// The text of the file on show by the line rules, for the viewer. Throws IoError.
    std::string ShownText() const;
    /// The text of the file `name` of the working folder by the line rules, for the viewer.
    /// Throws IoError.
    std::string ReadText(std::string_view name) const;
    /// Whether the day's data file, Data/Morvanta.DAT, is there.
    bool HasDataFile() const;

    // ---- printing ------------------------------------------------------------------------------

    /// The output mode from the spinner, with the paper choices; the options' flags word follows.
    void SelectOutputMode(int mode, Paper paper);
    /// A job of the checked reports (the print module runs it): the counter advances and is
    /// stored (the number is used up even when the job fails), `paper` becomes the output's, and
    /// the checked files and the stamp of `when` in local time with the new number are taken.
    /// Throws IoError.
    PrintJobPlan PlanPrintChecked(std::chrono::system_clock::time_point when, Paper paper);
    /// A job of the file on show, unstamped (an empty print file when there is none), as the
    /// output stands.
    PrintJobPlan PlanCurrentView() const;
    /// The checked reports as a preview shows them: stamped with the number the next PRINT will
    /// use, the counter unchanged, in the output mode with `paper`.
    PrintJobPlan PlanPreview(std::chrono::system_clock::time_point when, Paper paper) const;

    // ---- the schedule --------------------------------------------------------------------------

    /// SimoDump.LST rewritten with the schedule lines of the checked tracks, and the plan of
    /// printing them with `raceDate` (code page 437); none when no line matched. Throws IoError.
    std::optional<SchedulePlan> PlanSchedule(const std::string& raceDate, bool twoUp);

    // ---- options -------------------------------------------------------------------------------

    /// The rows of the track-group table the options dialog offers.
    static std::vector<std::string_view> TrackRows();
    /// The dialog's choices as the options stand.
    OptionsChoice CurrentChoice() const;
    /// The dialog's live spinner: the limit is taken at once, before the dialog is accepted.
    void SetPerformanceLimit(std::uint16_t limit) { options_.performanceLimit = limit; }
    /// Takes the accepted dialog's choices and rebuilds the list (limiting the performance
    /// reports anew when the limit moved), keeping the marks and the selection of
    /// `selectedEntry` by name. Throws IoError; the options are taken even then, and the list is
    /// that of before.
    void ApplyOptions(const OptionsChoice& choice, int selectedEntry);

    // ---- scratch edits and archives ------------------------------------------------------------

    /// The lines of a report file. Throws IoError.
    std::vector<std::string> ReportLines(const std::string& file) const;
    /// Replaces the report file with the edited lines, then normalises its odds tables again.
    /// Throws IoError when the file cannot be written (it is then unchanged). A failure to
    /// normalise is returned, not thrown: the edit is saved all the same.
    std::exception_ptr SaveScratchEdit(const std::string& file, const std::vector<std::string>& lines);
    /// Saves the checked reports as the archive `name` in Archive/. Throws IoError; the day is
    /// unchanged.
    void SaveArchive(std::string_view name);
    /// Whether an archive `name` stands in Archive/, which a save would replace.
    bool ArchiveExists(std::string_view name) const;
    /// The files in Archive/, which a load offers to pick from.
    std::vector<std::string> ArchiveFiles() const;
    /// The checked reports whose files stand: the reports a save puts in an archive.
    std::size_t CheckedReportsStanding() const;
    /// Takes the archive `name` as the day's report text and rebuilds the list; false, changing
    /// nothing, when there is no such archive. Throws IoError. Once the report files were joined
    /// back, a failure leaves the list built from whatever report text stands (or empty when
    /// that fails too), never one naming files that are gone; the report text is kept.
    bool LoadArchive(std::string_view name);

    // ---- the day file --------------------------------------------------------------------------

    /// Takes the file `source` as the day's data file and returns its day number. It is checked
    /// (CheckDayFile) and copied beside Data/Morvanta.DAT first; then the report files are joined
    /// back into the report text as the close does, the copy takes the place of
    /// Data/Morvanta.DAT (the old one kept as Data/Morvanta.DAT.previous), and the start-up's
    /// steps run again from the decoding to the list. Throws IoError. A refused file or a failed
    /// copy or rejoin changes nothing; a later failure leaves the list built from whatever
    /// report text stands (the old day's when the decoding failed), never one naming files that
    /// are gone.
    std::uint16_t OpenDayFile(const std::filesystem::path& source);
    /// Checks `source` as OpenDayFile does before it changes anything, and returns its day
    /// number. Throws IoError naming what is wrong with it.
    std::uint16_t CheckDayFile(const std::filesystem::path& source) const;

    // ---- state ---------------------------------------------------------------------------------

    const WorkingFolder& folder() const { return folder_; }
    const Options& options() const { return options_; }
    const ReportNameList& reports() const { return reports_; }
    const ScheduleTable& schedule() const { return schedule_; }
    const ReportListModel& list() const { return list_; }
    /// The list control sets the marks and the selection through this.
    ReportListModel& list() { return list_; }
    bool limitPending() const { return limitPending_; }
    const OutputState& output() const { return output_; }
    const JobCounter& jobCounter() const { return jobCounter_; }
    const SimoSettings& scheduleSettings() const { return simo_; }
    /// The schedule options dialog stores its settings through this.
    SimoSettings& scheduleSettings() { return simo_; }

private:
    /// The list built anew from the reports with the options, the performance reports limited
    /// first while the limit is pending. Throws IoError, std::length_error.
    ReportListModel BuildList() const;
    /// Whether Morvanta.TXT was decoded from Data/Morvanta.DAT as it stands, with the subscriber
    /// code of now (Exec/Morvanta.SRC says so, and the file's bytes agree).
    bool TextIsFromDataFile() const;
    /// The decode of the data file and the cut of its text in one pass: the text is cut as it is
    /// decoded, rather than written and read back, and the list is built. The header, the room
    /// and the schedule are checked first, and throw having written nothing. `decoded` is called
    /// once the new text stands, before a failure of the cut is thrown; a failed decode throws
    /// before it.
    void DecodeAndCut(const std::function<void(std::uint16_t)>& onDayNumber, const std::function<void()>& decoded);
    /// After a failure once the report files were joined back: the list from whatever report
    /// text stands, or none.
    void RecoverAfterRejoin();

    WorkingFolder folder_;
    Options options_;
    ReportNameList reports_;
    ScheduleTable schedule_;
    ReportListModel list_;
    std::filesystem::path shown_;
    bool limitPending_ = true;
    OutputState output_;
    JobCounter jobCounter_;
    SimoSettings simo_;
    StartStep reached_ = StartStep::Options;
    std::vector<std::pair<std::string, std::string>> planted_;
    /// Whether the subfolder `name` is among planted_.
    bool isPlanted(std::string_view name) const;
};

}  // namespace morvanta
