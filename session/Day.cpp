// SPDX-License-Identifier: MIT
// The day's verbs: each one a sequence of core steps over the day's state.
#include "session/Day.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "archive/Archive.h"
#include "archive/Odds.h"
#include "catalogue/TrackGroups.h"
#include "intake/DataDecoder.h"
#include "intake/DayFile.h"
#include "intake/TextSource.h"
#include "platform/FreedMemory.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "print/Backends.h"

namespace morvanta {
namespace {

constexpr const char* kOptionsFile = "Exec/Morvanta.OPT";
constexpr const char* kReportText = "Morvanta.TXT";
constexpr const char* kDataFile = "Data/Morvanta.DAT";

}  // namespace

Day::Day(WorkingFolder folder) : folder_(std::move(folder)), jobCounter_(folder_) {}

// ---- start-up and close ------------------------------------------------------------------------

bool Day::isPlanted(std::string_view name) const {
    return std::any_of(planted_.begin(), planted_.end(),
                       [&](const auto& planted) { return foldName(planted.first) == foldName(name); });
}

std::string Day::PlantedSubfoldersNote() const {
    if (planted_.empty()) return {};
    std::string note = "Not used: ";
    for (std::size_t i = 0; i < planted_.size(); ++i)
        note += (i ? "; the folder " : "the folder ") + planted_[i].first + ", " + planted_[i].second;
    return note + ". Morvanta neither writes nor reads files there; put a folder of your own in its place.";
}

void Day::StartUp(const StartHooks& hooks) {
    // Another user's link or folder at a subfolder is neither written nor read: the start goes
    // on with what it can without it.
    planted_ = folder_.plantedSubfolders();
    const bool execUsable = !isPlanted("Exec");

    reached_ = StartStep::Options;
    if (!execUsable) {
        // The defaults, kept in memory only.
    } else if (folder_.exists(kOptionsFile)) {
        LoadOptions(folder_, options_);
    } else {
        SaveOptions(folder_, options_);
    }

    reached_ = StartStep::Shortcut;
    if (hooks.desktopShortcut) hooks.desktopShortcut();

    reached_ = StartStep::OutputMode;
    output_ = OutputStateFromFlags(options_.flags);

    reached_ = StartStep::JobCounter;
    if (execUsable) jobCounter_.load();

    reached_ = StartStep::HelpTexts;
    if (hooks.helpTexts) hooks.helpTexts();

    reached_ = StartStep::DataFile;
    if (execUsable && HasDataFile()) {
        if (!TextIsFromDataFile()) {
            DecodeAndCut(hooks.raceDate, [this] { reached_ = StartStep::ReportList; });
            reached_ = StartStep::Done;
            return;
        }
        // The report text was decoded from this very data file, and holds the scratches the
        // last close joined into it: it is cut as it stands.
        if (hooks.raceDate) hooks.raceDate(ReadDataFileHeader(folder_).dayNumber);
    }

    reached_ = StartStep::ReportList;
    Rebuild();
    reached_ = StartStep::Done;
}

bool Day::TextIsFromDataFile() const {
    const std::optional<TextSource> kept = LoadTextSource(folder_);
    if (!kept || !folder_.exists(kReportText)) return false;
    const std::string code = LoadSubscriberCode(folder_);
    // The size and the time first: the bytes are read only when those agree.
    if (SourceOf(folder_, kept->hash, code) != *kept) return false;
    return SourceOfDataFile(folder_, code).hash == kept->hash;
}

void Day::DecodeAndCut(const std::function<void(std::uint16_t)>& onDayNumber, const std::function<void()>& decoded) {
    // Everything the pass needs is looked at before it writes anything: the header, the room
    // for the text and its report files, the schedule. A failure there leaves the report text
    // and the day of before as they were.
    const DataFileHeader header = ReadDataFileHeader(folder_);
    RequirePlausibleDay(header, "decode", folder_.path(kDataFile));
    RequireRoomForDay(folder_, header);
    ScheduleTable schedule = LoadScheduleTable(folder_);
    const std::string code = LoadSubscriberCode(folder_);

    // The report files are readable by nobody the data file is not readable by.
    std::optional<ReportTextCutter> cutter(std::in_place, folder_, PermissionsFrom(folder_.path(kDataFile)),
                                           LimitsForList(options_));
    // A cut that fails stops cutting, and the decode goes on: the new report text stands and
    // the cut's failure is the one reported. A text of more reports than a day can have stops
    // the decode as well, and the cut's files go again: such a day is refused whole.
    std::exception_ptr cutFailure;
    const auto onText = [&](std::string_view piece) {
        if (cutFailure) return;
        try {
            cutter->add(piece);
        } catch (const TooManyReports&) {
            throw;
        } catch (...) {
            cutFailure = std::current_exception();
            cutter.reset();
        }
    };
    // From here the report text is replaced: until the new one stands it comes from no data file.
    ForgetTextSource(folder_);
    std::uint64_t hash = 0;
    try {
        hash = DecodeDataFile(folder_, code, onDayNumber, onText);
    } catch (const TooManyReports&) {
        cutter.reset();
        throw IoError("decode", folder_.path(kDataFile).string(),
                      "it holds more than " + std::to_string(kMostReports) +
                          " reports, ten times as many as the largest race day");
    }

    decoded();
    schedule_ = std::move(schedule);
    SaveTextSource(folder_, SourceOf(folder_, hash, code));
    if (cutFailure) std::rethrow_exception(cutFailure);
    reports_ = cutter->finish();
    limitPending_ = true;
    list_ = BuildReportList(reports_, options_);
    ReturnFreedMemory();  // what the cut worked with is gone
}

ReportListModel Day::BuildList() const {
    ReportListModel list = BuildReportList(reports_, options_);
    // While the limit is pending, the listed performance reports are cut to it.
    if (limitPending_) LimitFollowedPerformances(folder_, reports_, options_);
    return list;
}

void Day::Rebuild() {
    if (folder_.exists(kReportText)) {
        // The schedule first: without it nothing is cut. The cut report files are the day's
        // from here on: the close joins them back. The options are known before the cut, so
        // the E reports the list shows are written limited as they are cut, and this list has
        // no file to limit again.
        schedule_ = LoadScheduleTable(folder_);
        reports_ = SplitReportTextForList(folder_, options_);
        limitPending_ = true;
        list_ = BuildReportList(reports_, options_);
        ReturnFreedMemory();  // what the split worked with is gone
    } else {
        // Every report checked but the main-track summaries, as a list is built.
        SetInitialChecks(list_);
    }
}

std::vector<std::string> Day::Close() {
    // Whoever may write the folder could otherwise keep the program from ever closing.
    std::vector<std::string> unwritten;
    auto blocked = [&](const char* name, const char* what) {
        if (describeEntry(folder_.path(name)) != "a folder") return false;
        unwritten.push_back(std::string("A folder stands at ") + name + ", so " + what + ".");
        return true;
    };
    // The options are saved only once the report text is whole again.
    if (!blocked("Morvanta.TXT", "the reports were left in their files")) RejoinReportFiles(folder_, reports_);
    const std::filesystem::path exec = folder_.path("Exec");
    if (const std::string fault = PlantedFolderFault(exec); !fault.empty())
        unwritten.push_back("The folder " + exec.filename().string() + " is " + fault +
                            ", so the options were not saved.");
    else if (!blocked(kOptionsFile, "the options were not saved"))
        SaveOptions(folder_, options_);
    return unwritten;
}

// ---- the list and the viewer -------------------------------------------------------------------

std::string Day::EntryFile(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(list_.entries.size())) return {};
    const ListEntry& e = list_.entries[static_cast<std::size_t>(entry)];
    if (e.blank() || e.report >= static_cast<int>(reports_.size())) return {};
    return reports_[static_cast<std::size_t>(e.report)].file;
}

std::vector<std::string> Day::CheckedFiles() const {
    std::vector<std::string> files;
    for (int i = 0; i < static_cast<int>(list_.entries.size()); ++i) {
        if (!list_.entries[static_cast<std::size_t>(i)].checked) continue;
        std::string file = EntryFile(i);
        if (!file.empty()) files.push_back(std::move(file));
    }
    return files;
}

bool Day::AnyChecked() const {
    return std::any_of(list_.entries.begin(), list_.entries.end(), [](const ListEntry& e) { return e.checked; });
}

bool Day::Show(std::string_view name) {
    if (name.empty()) return false;
    std::filesystem::path path = folder_.path(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    // Read whole into the viewer: a file no report can be would only exhaust the memory.
    if (const std::string fault = sizeFault(path, kLargestDayText); !fault.empty())
        throw IoError("show", path.string(), fault);
    shown_ = std::move(path);
    return true;
}

bool Day::ShownFileStands() const {
    std::error_code ec;
    return !shown_.empty() && std::filesystem::is_regular_file(shown_, ec);
}

std::string Day::ShownText() const {
    std::string text;
    readLineText(shown_, text);
    return text;
}

std::string Day::ReadText(std::string_view name) const {
    std::string text;
    readLineText(folder_.path(name), text);
    return text;
}

bool Day::HasDataFile() const { return !isPlanted("Data") && folder_.exists(kDataFile); }

// ---- printing ----------------------------------------------------------------------------------

void Day::SelectOutputMode(int mode, Paper paper) {
    output_.mode = mode;
    output_.legal = paper.legal;
    output_.duplex = paper.duplex;
    options_.flags = FlagsWord(output_.mode, output_.legal, output_.duplex);
}

PrintJobPlan Day::PlanPrintChecked(std::chrono::system_clock::time_point when, Paper paper) {
    // The number is used up even when the job fails later; without a usable Exec/ it is not kept.
    if (isPlanted("Exec"))
        jobCounter_.advanceUnkept();
    else
        jobCounter_.advance();
    output_.legal = paper.legal;
    output_.duplex = paper.duplex;
    return {folder_,       CheckedFiles(), JobStampAt(when, jobCounter_.value()), jobCounter_.value(), output_.mode,
            output_.legal, output_.duplex};
}

PrintJobPlan Day::PlanCurrentView() const {
    // The file on show, unstamped; with none (or one outside the folder) the print file is empty.
    std::vector<std::string> files;
    if (!shown_.empty()) {
        const std::filesystem::path relative = shown_.lexically_relative(folder_.root());
        if (!relative.empty() && *relative.begin() != "..") files.push_back(relative.generic_string());
    }
    return {folder_, std::move(files), {}, 0, output_.mode, output_.legal, output_.duplex};
}

PrintJobPlan Day::PlanPreview(std::chrono::system_clock::time_point when, Paper paper) const {
    const std::uint16_t next = jobCounter_.next();
    return {folder_, CheckedFiles(), JobStampAt(when, next), next, output_.mode, paper.legal, paper.duplex};
}

// ---- the schedule ------------------------------------------------------------------------------

std::optional<SchedulePlan> Day::PlanSchedule(const std::string& raceDate, bool twoUp) {
    // The texts of the checked entries, blank entries (empty text) included.
    std::vector<std::string> texts;
    for (const ListEntry& entry : list_.entries)
        if (entry.checked) texts.emplace_back(ListText(reports_, entry));
    const std::vector<std::string> lines = FilterSchedule(schedule_, texts);
    WriteScheduleFile(folder_, lines);
    if (lines.empty()) return std::nullopt;
    return SchedulePlan{folder_, raceDate, simo_, twoUp};
}

// ---- options -----------------------------------------------------------------------------------

std::vector<std::string_view> Day::TrackRows() {
    std::vector<std::string_view> rows;
    for (std::size_t row = 0; row < kTrackRowsScanned && row < TrackGroupTable.size(); ++row) {
        if (TrackGroupTable[row].empty()) break;
        rows.push_back(TrackGroupTable[row]);
    }
    return rows;
}

OptionsChoice Day::CurrentChoice() const {
    OptionsChoice choice;
    for (std::size_t i = 0; i < kReportTypeLetters.size(); ++i)
        choice.reportTypes[i] = options_.reportTypes.find(kReportTypeLetters[i]) != std::string::npos;
    for (std::string_view text : TrackRows()) {
        // A row "(A) ..." is followed when its letter is among the followed groups.
        const bool followed = text.size() >= 3 && text[0] == '(' && text[2] == ')' &&
                              options_.trackGroups.find(text[1]) != std::string::npos;
        choice.trackGroups.push_back(followed);
    }
    choice.performanceLimit = options_.performanceLimit;
    return choice;
}

void Day::ApplyOptions(const OptionsChoice& choice, int selectedEntry) {
    std::string oldSelected;
    if (selectedEntry >= 0 && selectedEntry < static_cast<int>(list_.entries.size()))
        oldSelected = ListText(reports_, list_.entries[static_cast<std::size_t>(selectedEntry)]);

    std::string types;
    for (std::size_t i = 0; i < kReportTypeLetters.size(); ++i)
        if (choice.reportTypes[i]) types += kReportTypeLetters[i];
    std::string groups;
    for (std::size_t i = 0; i < choice.trackGroups.size() && i < TrackGroupTable.size(); ++i) {
        const std::string_view row = TrackGroupTable[i];
        if (choice.trackGroups[i] && row.size() >= 2) groups += row[1];
    }
    options_.reportTypes = types.substr(0, kOptionsLineCapacity);
    options_.trackGroups = groups.substr(0, kOptionsLineCapacity);
    options_.performanceLimit = choice.performanceLimit;
    limitPending_ = choice.limitChanged;

    // The marks as the user left them in the list, however long it is.
    ReportListModel rebuilt = BuildList();
    RestoreMarksByName(rebuilt, reports_, list_.entries, oldSelected);
    list_ = std::move(rebuilt);
}

// ---- scratch edits and archives ----------------------------------------------------------------

std::vector<std::string> Day::ReportLines(const std::string& file) const { return readTextLines(folder_.path(file)); }

std::exception_ptr Day::SaveScratchEdit(const std::string& file, const std::vector<std::string>& lines) {
    // The edited report keeps its file's permissions: a private day's report stays private.
    TextWriter writer(folder_.path(file), TextWriter::Mode::Replace, NewFile::Durable::Yes,
                      PermissionsFrom(folder_.path(file)));
    for (const std::string& line : lines) writer.writeLine(line);
    writer.commit();
    try {
        RenormaliseOdds(folder_, file);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void Day::SaveArchive(std::string_view name) {
    GatherCheckedReports(folder_, CheckedFiles(), ArchivePath(folder_, name));
}

bool Day::ArchiveExists(std::string_view name) const {
    std::error_code ec;
    return std::filesystem::exists(ArchivePath(folder_, name), ec);
}

std::vector<std::string> Day::ArchiveFiles() const { return morvanta::ArchiveFiles(folder_); }

std::size_t Day::CheckedReportsStanding() const {
    std::size_t count = 0;
    for (const std::string& file : CheckedFiles()) count += folder_.exists(file) ? 1 : 0;
    return count;
}

bool Day::LoadArchive(std::string_view name) {
    const std::filesystem::path archive = ArchivePath(folder_, name);
    if (!std::filesystem::is_regular_file(archive)) return false;

    RejoinReportFiles(folder_, reports_);
    try {
        // The text is the archive's now: the next start decodes the data file over it.
        ForgetTextSource(folder_);
        CopyArchiveToReportText(folder_, archive);
        Rebuild();
    } catch (...) {
        RecoverAfterRejoin();
        throw;
    }
    return true;
}

void Day::RecoverAfterRejoin() {
    // The old report files are gone once rejoined. A list still naming them would make the
    // close write an empty report text, so the list is rebuilt from whatever text now
    // stands, or emptied when that fails too.
    try {
        schedule_ = LoadScheduleTable(folder_);
        reports_ = SplitReportText(folder_);
        list_ = BuildList();
    } catch (const std::exception&) {
        reports_.clear();
        list_ = ReportListModel{};
    }
}

// ---- the day file ------------------------------------------------------------------------------

std::uint16_t Day::CheckDayFile(const std::filesystem::path& source) const {
    return morvanta::CheckDayFile(folder_, source);
}

std::uint16_t Day::OpenDayFile(const std::filesystem::path& source) {
    // Checked and copied before anything of the day on show changes.
    CheckDayFile(source);
    StagedDayFile staged(folder_, source);
    // The day's scratches go back into the report text first, and its report files away.
    RejoinReportFiles(folder_, reports_);
    std::uint16_t dayNumber = 0;
    try {
        staged.commit();
        DecodeAndCut([&dayNumber](std::uint16_t day) { dayNumber = day; }, [this] { shown_.clear(); });
    } catch (...) {
        RecoverAfterRejoin();
        throw;
    }
    return dayNumber;
}

}  // namespace morvanta

namespace morvanta {

std::vector<SearchTarget> Day::SearchTargets() const {
    std::vector<SearchTarget> targets;
    targets.reserve(reports_.size());
    for (const ReportFile& report : reports_) targets.push_back({report.name, folder_.path(report.file)});
    return targets;
}

}  // namespace morvanta
