// SPDX-License-Identifier: MIT
// The day's verbs on a real working folder: the start-up and close sequences and a failure at
// each step, the options dialog's choices, archives there and back, and the print stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "platform/PrinterError.h"
#include "platform/TextLines.h"
#include "print/OutputModes.h"
#include "printstack/PrintJobs.h"
#include "session/Day.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/RecordingSpooler.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;
using test::dataFile;
using test::RecordingCanvas;
using test::RecordingSpooler;
using test::TempWorkingFolder;

// A report of the test day: its marker line, an identification line the print job stamps, and
// its name in a line of its own.
std::string reportText(const std::string& name) {
    return crlf({"\f@" + name + "  Velmoor test day", "Race 1          ID: 4711 old stamp", "body of " + name});
}

const std::vector<std::string> kDayReports = {"A01Aqu", "B01Aqu",  "X01Aqu",  "E01Aqu1", "E01Aqu2",
                                              "A01Tam", "E01Tam1", "E01Tam2", "A01GPx"};

std::string dayText(const std::vector<std::string>& names = kDayReports) {
    std::string text;
    for (const std::string& name : names) text += reportText(name);
    return text;
}

// 8 KB that claim a day of 65,535 blocks: a header, then one block of some 700 short marker
// lines, which every missing block repeats. Cut as it decodes, the text would name millions of
// reports.
std::string floodFile() {
    std::string markers;
    for (int i = 0; markers.size() + 6 <= 4096; ++i) markers += "\f@A" + std::to_string(10 + i % 90) + "\n";
    std::string file = dataFile(markers, 7);
    file[0] = file[1] = static_cast<char>(0xFF);
    return file;
}

const std::string kSchedule = crlf({"        12:20 -  1 Aqu  -  6.0f", "        12:25 -  1 Tam  -  5.5f"});

/// A day's report text and the sample schedule, as the start-up finds them.
void writeDay(const TempWorkingFolder& wf, const std::string& text = dayText()) {
    wf.write("Morvanta.TXT", text);
    wf.write("SimoDump.LST", kSchedule);
}

/// The list texts of the entries that show a report, in list order.
std::vector<std::string> listed(const Day& day) {
    std::vector<std::string> names;
    for (const ListEntry& entry : day.list().entries)
        if (!entry.blank()) names.emplace_back(ListText(day.reports(), entry));
    return names;
}

std::vector<std::string> checkedNames(const Day& day) {
    std::vector<std::string> names;
    for (const ListEntry& entry : day.list().entries)
        if (entry.checked && !entry.blank()) names.emplace_back(ListText(day.reports(), entry));
    return names;
}

int entryOf(const Day& day, const std::string& name) {
    for (std::size_t i = 0; i < day.list().entries.size(); ++i)
        if (ListText(day.reports(), day.list().entries[i]) == name) return static_cast<int>(i);
    return -1;
}

/// While it lives, no file of the process may grow past `bytes`: a full disk as the writes meet it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tight = old_;
        tight.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// ---- start-up ----------------------------------------------------------------------------------

struct StartCase {
    const char* name;
    StartStep failsAt;  ///< Done: nothing fails
};

class StartUp : public ::testing::TestWithParam<StartCase> {
protected:
    TempWorkingFolder wf;
    std::vector<std::string> calls;

    std::unique_ptr<FileSizeLimit> limit;

    StartHooks hooks(StartStep failsAt) {
        StartHooks h;
        h.desktopShortcut = [this, failsAt] {
            calls.push_back("shortcut");
            if (failsAt == StartStep::Shortcut) throw std::runtime_error("no desktop");
        };
        h.helpTexts = [this, failsAt] {
            calls.push_back("help");
            if (failsAt == StartStep::HelpTexts) throw std::runtime_error("no help texts");
            // From here on the disk is full: the report files cannot be written.
            if (failsAt == StartStep::ReportList) limit = std::make_unique<FileSizeLimit>(10);
        };
        h.raceDate = [this](std::uint16_t day) { calls.push_back("date " + std::to_string(day)); };
        return h;
    }
};

TEST_P(StartUp, StopsAtTheFailedStepAndKeepsWhatWasDone) {
    const StartStep failsAt = GetParam().failsAt;
    wf.write("SimoDump.LST", kSchedule);
    wf.write("Exec/Morvanta.JOB", "0041\r\n");
    wf.write("Data/Morvanta.DAT", dataFile(dayText(), 9500));
    // Each failure is a real one of the folder: a file that cannot be written or read.
    if (failsAt == StartStep::Options) std::filesystem::create_directory(wf / "Exec/Morvanta.OPT");
    if (failsAt == StartStep::DataFile) wf.write("Data/Morvanta.DAT", std::string(100, '\0'));
    if (failsAt == StartStep::ReportList) {
        // The report text of an earlier start, no data file: the split is the next write.
        std::filesystem::remove(wf / "Data/Morvanta.DAT");
        wf.write("Morvanta.TXT", dayText());
    }
    if (failsAt != StartStep::Options) wf.write("Exec/Morvanta.OPT", crlf({"0000", "AXE", "ABC", "57"}));

    Day day(wf.folder());
    if (failsAt == StartStep::Done) {
        day.StartUp(hooks(failsAt));
    } else {
        EXPECT_ANY_THROW(day.StartUp(hooks(failsAt)));
    }
    limit.reset();
    EXPECT_EQ(day.reached(), failsAt);

    const auto done = [failsAt](StartStep step) { return failsAt > step; };
    // The options were read (their settings line restores the output mode once that step ran).
    EXPECT_EQ(day.options().trackGroups, done(StartStep::Options) ? "ABCG" : "@ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(day.output().mode, done(StartStep::OutputMode) ? 5 : OutputState{}.mode);
    EXPECT_EQ(day.jobCounter().value(), done(StartStep::JobCounter) ? 41 : 0);

    std::vector<std::string> expected;
    if (failsAt >= StartStep::Shortcut) expected.push_back("shortcut");
    if (failsAt >= StartStep::HelpTexts) expected.push_back("help");
    if (failsAt > StartStep::DataFile && failsAt != StartStep::ReportList) expected.push_back("date 9500");
    EXPECT_EQ(calls, expected);

    if (done(StartStep::ReportList)) {
        // Groups A, B, C and G are followed: of the three tracks only Tam (A).
        EXPECT_TRUE(wf.exists("E01Tam1") && wf.exists("A01Aqu"));
        EXPECT_EQ(listed(day), (std::vector<std::string>{"E01Tam1", "E01Tam2", "A01Tam"}));
        EXPECT_EQ(checkedNames(day), listed(day));
        EXPECT_TRUE(day.limitPending());
    } else {
        EXPECT_TRUE(day.list().entries.empty());
        EXPECT_EQ(wf.exists("Morvanta.TXT"), done(StartStep::DataFile));
        if (failsAt == StartStep::ReportList) {
            // A failed split leaves the report text and no report file.
            EXPECT_EQ(wf.read("Morvanta.TXT"), dayText());
            EXPECT_FALSE(wf.exists("A01Aqu") || wf.exists("E01Aqu1"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Day, StartUp,
    ::testing::Values(StartCase{"Whole", StartStep::Done}, StartCase{"Options", StartStep::Options},
                      StartCase{"Shortcut", StartStep::Shortcut}, StartCase{"HelpTexts", StartStep::HelpTexts},
                      StartCase{"DataFile", StartStep::DataFile}, StartCase{"ReportList", StartStep::ReportList}),
    [](const auto& info) { return std::string(info.param.name); });

// The day is cut while it is decoded: a report file that cannot be made then (a folder put at
// its name after the folder was looked at) fails the list, as a failed split does, and the new
// report text stands whole with no report file beside it.
TEST(DayStartUp, ACutThatFailsWhileTheDayIsDecodedLeavesTheNewTextAndNoReportFile) {
    TempWorkingFolder wf;
    wf.write("SimoDump.LST", kSchedule);
    wf.write("Morvanta.TXT", dayText({"A01Old"}));
    const std::string text = dayText();
    wf.write("Data/Morvanta.DAT", dataFile(text, 9500));
    StartHooks hooks;
    hooks.raceDate = [&wf](std::uint16_t) { std::filesystem::create_directory(wf / "E01Tam2"); };

    Day day(wf.folder());
    EXPECT_THROW(day.StartUp(hooks), IoError);
    EXPECT_EQ(day.reached(), StartStep::ReportList);
    EXPECT_TRUE(day.reports().empty());
    EXPECT_EQ(wf.read("Morvanta.TXT").substr(0, text.size()), text);
    for (std::string name : kDayReports) {
        EXPECT_EQ(wf.exists(name), name == "E01Tam2") << name;
        name[2] = '~';
        EXPECT_FALSE(wf.exists(name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(wf / "E01Tam2"));
}

// What the pass needs is looked at before it writes anything: with a schedule that cannot be
// read the day is not decoded at all, so the report text of before (with its scratches) stays.
TEST(DayStartUp, AScheduleThatCannotBeReadStopsBeforeTheDayIsDecoded) {
    TempWorkingFolder wf;
    const std::string before = dayText({"A01Old"}) + "scratched\r\n";
    wf.write("Morvanta.TXT", before);
    std::filesystem::create_directory(wf / "SimoDump.LST");
    wf.write("Data/Morvanta.DAT", dataFile(dayText(), 9500));

    Day day(wf.folder());
    EXPECT_THROW(day.StartUp({}), IoError);
    EXPECT_EQ(day.reached(), StartStep::DataFile);
    EXPECT_EQ(wf.read("Morvanta.TXT"), before);
    for (const std::string& name : kDayReports) EXPECT_FALSE(wf.exists(name)) << name;
}

// A day that claims more than a race day can hold is refused with one error naming the data
// file and what it claims, leaving the report text of before and no file of its own; the close
// then leaves the folder as the start found it. A header claiming too many blocks is refused
// before anything is written; a text naming too many reports once the cut has counted them.
struct ImplausibleDay {
    const char* name;
    std::function<std::string()> dataFile;
    const char* claim;   // in the error
    bool fromTheHeader;  // refused from the header alone, at once; else once the cut counts too many
};

void PrintTo(const ImplausibleDay& c, std::ostream* os) { *os << c.name; }

class DayStartUpRefused : public ::testing::TestWithParam<ImplausibleDay> {};

TEST_P(DayStartUpRefused, WithNothingWrittenAndNothingLeft) {
    TempWorkingFolder wf;
    const std::string before = dayText({"A01Old"}) + "scratched\r\n";
    wf.write("Morvanta.TXT", before);
    wf.write("SimoDump.LST", kSchedule);
    wf.write("Exec/Morvanta.OPT", crlf({"0000", "AXE", "ABC", "57"}));
    wf.write("Data/Morvanta.DAT", GetParam().dataFile());
    const auto listing = [&wf] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(wf.root()))
            names.push_back(std::filesystem::relative(e.path(), wf.root()).string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> found = listing();

    Day day(wf.folder());
    const auto start = std::chrono::steady_clock::now();
    try {
        day.StartUp({});
        FAIL() << "the day was taken";
    } catch (const IoError& error) {
        const std::string what = error.what();
        EXPECT_NE(what.find("Data/Morvanta.DAT"), std::string::npos) << what;
        EXPECT_NE(what.find(GetParam().claim), std::string::npos) << what;
    }
    if (GetParam().fromTheHeader) EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(day.reports().empty());
    EXPECT_EQ(listing(), found);
    EXPECT_EQ(wf.read("Morvanta.TXT"), before);
    day.Close();
    EXPECT_EQ(listing(), found);
    EXPECT_EQ(wf.read("Morvanta.TXT"), before);
}

INSTANTIATE_TEST_SUITE_P(Days, DayStartUpRefused,
                         ::testing::Values(ImplausibleDay{"HeaderClaimsTooManyBlocks", floodFile, "claims 65535 blocks",
                                                          true},
                                           ImplausibleDay{"TextNamesTooManyReports",
                                                          [] {
                                                              std::string text;
                                                              for (int i = 0; i <= 10000; ++i)
                                                                  text += "\f@R" + std::to_string(i) + "\r\n";
                                                              return dataFile(text, 7);
                                                          },
                                                          "more than 10000 reports", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scratch saved into a report file is joined into the report text at the close. The next
// start keeps that text when it was decoded from the data file that stands, with the same
// subscriber code; anything else is decoded as the day always was.
struct Restart {
    const char* name;
    std::function<void(TempWorkingFolder&, Day&)> between;  // after the scratch, before the close
    bool scratchKept;
};

void PrintTo(const Restart& c, std::ostream* os) { *os << c.name; }

class DayRestart : public ::testing::TestWithParam<Restart> {};

TEST_P(DayRestart, KeepsTheScratchesOnlyOnTheSameDataFile) {
    TempWorkingFolder wf;
    wf.write("SimoDump.LST", kSchedule);
    wf.write("Exec/Morvanta.OPT", crlf({"0000", "AXE", "ABCDEFGHIJKLMNOPQRSTUVWXY", "57"}));
    wf.write("Data/Morvanta.DAT", dataFile(dayText(), 9500));
    const std::string scratched = reportText("A01Aqu") + "scratched\r\n";
    {
        Day day(wf.folder());
        day.StartUp({});
        ASSERT_EQ(day.reached(), StartStep::Done);
        ASSERT_EQ(day.SaveScratchEdit("A01Aqu", readTextLines(wf / "A01Aqu")), nullptr);
        wf.write("A01Aqu", scratched);
        GetParam().between(wf, day);
        day.Close();
    }
    Day day(wf.folder());
    std::vector<std::uint16_t> dates;
    StartHooks hooks;
    hooks.raceDate = [&dates](std::uint16_t d) { dates.push_back(d); };
    day.StartUp(hooks);
    ASSERT_EQ(day.reached(), StartStep::Done);
    EXPECT_EQ(wf.read("A01Aqu"), GetParam().scratchKept ? scratched : reportText("A01Aqu"));
    EXPECT_EQ(dates.size(), 1u) << "the race date is shown either way";
    EXPECT_EQ(listed(day).size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayRestart,
    ::testing::Values(
        Restart{"SameDataFile", [](TempWorkingFolder&, Day&) {}, true},
        Restart{"SameBytesPutThereAnew",  // a copy of the same bytes over it, with a time of its own
                [](TempWorkingFolder& wf, Day&) {
                    const std::string same = wf.read("Data/Morvanta.DAT");
                    std::filesystem::remove(wf / "Data/Morvanta.DAT");
                    wf.write("Data/Morvanta.DAT", same);
                    std::filesystem::last_write_time(
                        wf / "Data/Morvanta.DAT",
                        std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
                },
                false},
        Restart{"NewDataFile",
                [](TempWorkingFolder& wf, Day&) { wf.write("Data/Morvanta.DAT", dataFile(dayText(), 9501)); }, false},
        Restart{"ChangedBytesSameSizeAndTime",  // only the hash tells this one
                [](TempWorkingFolder& wf, Day&) {
                    const auto path = wf / "Data/Morvanta.DAT";
                    const auto time = std::filesystem::last_write_time(path);
                    std::string bytes = wf.read("Data/Morvanta.DAT");
                    bytes[2] = static_cast<char>(bytes[2] ^ 1);  // another day number
                    std::filesystem::remove(path);
                    wf.write("Data/Morvanta.DAT", bytes);
                    std::filesystem::last_write_time(path, time);
                },
                false},
        Restart{"OtherSubscriberCode", [](TempWorkingFolder& wf, Day&) { wf.write("Exec/Morvanta.SUB", "1234\r\n"); },
                false},
        Restart{"TextFromAnArchive",
                [](TempWorkingFolder& wf, Day& day) {
                    day.SaveArchive("ALL.ARC");
                    ASSERT_TRUE(day.LoadArchive("ALL.ARC"));
                    EXPECT_EQ(wf.read("A01Aqu"), reportText("A01Aqu") + "scratched\r\n");
                },
                false},
        Restart{"SourceFileUnreadable",
                [](TempWorkingFolder& wf, Day&) { wf.write("Exec/Morvanta.SRC", "not a source\r\n"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DayStartUp, FirstStartWritesTheDefaultOptionsAndNeedsNoDataFile) {
    TempWorkingFolder wf;
    writeDay(wf);
    Day day(wf.folder());
    day.StartUp({});
    EXPECT_EQ(day.reached(), StartStep::Done);
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "27"}));
    EXPECT_EQ(day.output().mode, 2);
    EXPECT_EQ(day.EntryFile(0), "E01Aqu1");
    EXPECT_EQ(day.EntryFile(-1), "");
    EXPECT_EQ(day.EntryFile(static_cast<int>(day.list().entries.size())), "");
}

// ---- close -------------------------------------------------------------------------------------

TEST(DayClose, JoinsTheReportsBackThenSavesTheOptions) {
    TempWorkingFolder wf;
    writeDay(wf);
    Day day(wf.folder());
    day.StartUp({});
    wf.write("A01Tam", reportText("A01Tam") + crlf({"scratched: 3"}));
    day.SelectOutputMode(6, Paper{true, false});

    day.Close();
    std::string expected;
    for (const std::string& name : kDayReports)
        expected += name == "A01Tam" ? reportText(name) + crlf({"scratched: 3"}) : reportText(name);
    EXPECT_EQ(wf.read("Morvanta.TXT"), expected);
    EXPECT_FALSE(wf.exists("A01Tam"));
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "E7"}));
    // A second close (a late termination signal) keeps the report text whole.
    day.Close();
    EXPECT_EQ(wf.read("Morvanta.TXT"), expected);
}

// A folder where the close writes a file keeps that one file from being written, and the close
// says which; the rest is written.
TEST(DayClose, AFolderAtAFileItWritesLeavesOnlyThatFileUnwritten) {
    for (const std::string name : {"Exec/Morvanta.OPT", "Morvanta.TXT"}) {
        SCOPED_TRACE(name);
        TempWorkingFolder wf;
        writeDay(wf);
        Day day(wf.folder());
        day.StartUp({});
        day.SelectOutputMode(4, Paper{});
        std::filesystem::remove(wf / name);
        std::filesystem::create_directory(wf / name);
        const std::vector<std::string> unwritten = day.Close();
        ASSERT_EQ(unwritten.size(), 1u);
        EXPECT_NE(unwritten.front().find(name), std::string::npos) << unwritten.front();
        if (name == "Morvanta.TXT") {
            EXPECT_TRUE(wf.exists("E01Aqu1") && wf.exists("A01GPx"));
            EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "47"}));
        } else {
            EXPECT_EQ(wf.read("Morvanta.TXT"), dayText());
            EXPECT_FALSE(wf.exists("E01Aqu1"));
        }
    }
}

// Someone who may write the folder puts a file in a report file's place that no report can be,
// too large or sparse: showing it is refused, and the close joins that report from its other
// file.
TEST(DayClose, AReportFileNoReportCanBeIsNeitherShownNorJoined) {
    for (const std::uintmax_t size : {std::uintmax_t{1} << 20, std::uintmax_t{400} << 20}) {
        SCOPED_TRACE(size);
        TempWorkingFolder wf;
        writeDay(wf);
        Day day(wf.folder());
        day.StartUp({});
        std::filesystem::remove(wf / "A01Tam");
        wf.write("A01Tam", "");
        std::filesystem::resize_file(wf / "A01Tam", size);  // sparse: it takes no room
        try {
            day.Show("A01Tam");
            ADD_FAILURE() << "shown";
        } catch (const IoError& e) {
            EXPECT_TRUE(e.reason().find("sparse") != std::string::npos ||
                        e.reason().find("larger than a report can be") != std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(day.Show("A01GPx"));
        EXPECT_TRUE(day.Close().empty());
        EXPECT_EQ(wf.read("Morvanta.TXT"), dayText());
    }
}

TEST(DayClose, AFailedJoinSavesNoOptionsAndCanBeTriedAgain) {
    TempWorkingFolder wf;
    writeDay(wf);
    Day day(wf.folder());
    day.StartUp({});
    const std::string options = wf.read("Exec/Morvanta.OPT");
    day.SelectOutputMode(4, Paper{});
    {
        FileSizeLimit full(100);  // the report text cannot be written
        EXPECT_THROW(day.Close(), IoError);
    }
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), options);
    EXPECT_EQ(wf.read("Morvanta.TXT"), dayText());
    EXPECT_TRUE(wf.exists("E01Aqu1") && wf.exists("A01GPx"));

    day.Close();
    EXPECT_EQ(wf.read("Morvanta.TXT"), dayText());
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ", "47"}));
}

// ---- options -----------------------------------------------------------------------------------

class StartedDay : public ::testing::Test {
protected:
    TempWorkingFolder wf;
    Day day{wf.folder()};

    void SetUp() override {
        writeDay(wf);
        day.StartUp({});
    }
};

struct OptionsCase {
    const char* name;
    std::array<bool, 4> types;  // A, X, E, B
    std::string groups;         // letters of the followed track rows
    std::string storedTypes;
    std::vector<std::string> listed;
};

class ApplyOptions : public StartedDay, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(ApplyOptions, MapsTheChoicesAndRebuildsTheList) {
    const OptionsCase& c = GetParam();
    OptionsChoice choice = day.CurrentChoice();
    ASSERT_EQ(choice.trackGroups.size(), Day::TrackRows().size());
    choice.reportTypes = c.types;
    for (std::size_t i = 0; i < choice.trackGroups.size(); ++i)
        choice.trackGroups[i] = c.groups.find(Day::TrackRows()[i][1]) != std::string::npos;

    day.ApplyOptions(choice, -1);
    EXPECT_EQ(day.options().reportTypes, c.storedTypes);
    EXPECT_EQ(day.options().trackGroups, c.groups);
    EXPECT_EQ(listed(day), c.listed);
    EXPECT_FALSE(day.limitPending());
    // The dialog shows the choices as they now stand.
    EXPECT_EQ(day.CurrentChoice().reportTypes, c.types);
    EXPECT_EQ(day.CurrentChoice().trackGroups, choice.trackGroups);
}

// Aqu is in group Y, Tam in A, GPx in F.
INSTANTIATE_TEST_SUITE_P(
    Day, ApplyOptions,
    ::testing::Values(
        OptionsCase{"Defaults",
                    {true, true, true, false},
                    "ABCDEFGHIJKLMNOPQRSTUVWXY",
                    "AXE",
                    {"E01Aqu1", "E01Aqu2", "E01Tam1", "E01Tam2", "A01Aqu", "A01GPx", "A01Tam", "X01Aqu"}},
        OptionsCase{"BOnly", {false, false, false, true}, "Y", "B", {"B01Aqu"}},
        OptionsCase{
            "TamAndGPxAllTypes", {true, true, true, true}, "AF", "AXEB", {"E01Tam1", "E01Tam2", "A01GPx", "A01Tam"}},
        OptionsCase{"Nothing", {false, false, false, false}, "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every report of the day is searched, the listed and the unlisted, each in its own file.
TEST_F(StartedDay, SearchTargetsAreEveryReportOfTheDay) {
    const std::vector<SearchTarget> targets = day.SearchTargets();
    ASSERT_EQ(targets.size(), day.reports().size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(targets[i].report, day.reports()[i].name);
        EXPECT_EQ(targets[i].path, wf.folder().path(day.reports()[i].file));
    }
    const SearchOutcome all = SearchReports(targets, {Needle("@")});
    EXPECT_EQ(all.appearances.size(), targets.size());  // every report's marker line
    EXPECT_TRUE(all.unreadable.empty());
}

TEST_F(StartedDay, OptionsKeepMarksAndSelectionByName) {
    const int tam = entryOf(day, "A01Tam");
    day.list().entries[static_cast<std::size_t>(tam)].checked = false;
    day.list().entries[static_cast<std::size_t>(entryOf(day, "X01Aqu"))].checked = true;
    OptionsChoice choice = day.CurrentChoice();
    choice.reportTypes[3] = true;  // B as well: every position moves
    day.ApplyOptions(choice, tam);
    EXPECT_EQ(day.list().selected, entryOf(day, "A01Tam"));
    EXPECT_NE(day.list().selected, tam);
    const std::vector<std::string> checked = checkedNames(day);
    EXPECT_EQ(std::count(checked.begin(), checked.end(), "A01Tam"), 0);
    EXPECT_EQ(std::count(checked.begin(), checked.end(), "X01Aqu"), 1);
    EXPECT_EQ(std::count(checked.begin(), checked.end(), "B01Aqu"), 1);  // new entries take the rebuild's mark
}

TEST_F(StartedDay, AMovedLimitIsPendingAndTheLiveLimitStays) {
    day.SetPerformanceLimit(3);  // the dialog's spinner, before OK
    EXPECT_EQ(day.options().performanceLimit, 3);
    OptionsChoice choice = day.CurrentChoice();
    EXPECT_EQ(choice.performanceLimit, 3);
    choice.performanceLimit = 4;
    choice.limitChanged = true;
    day.ApplyOptions(choice, 0);
    EXPECT_EQ(day.options().performanceLimit, 4);
    EXPECT_TRUE(day.limitPending());
}

TEST_F(StartedDay, OutputModeSetsTheFlagsWord) {
    day.SelectOutputMode(7, Paper{true, true});
    EXPECT_EQ(day.output().mode, 7);
    EXPECT_TRUE(day.output().legal && day.output().duplex);
    EXPECT_EQ(day.options().flags, FlagsWord(7, true, true));
}

// ---- archives ----------------------------------------------------------------------------------

TEST_F(StartedDay, ArchiveRoundTrip) {
    for (ListEntry& entry : day.list().entries) entry.checked = false;
    day.list().entries[static_cast<std::size_t>(entryOf(day, "E01Tam2"))].checked = true;
    day.list().entries[static_cast<std::size_t>(entryOf(day, "A01Aqu"))].checked = true;
    day.SaveArchive("TWO.ARC");
    EXPECT_EQ(wf.read("Archive/TWO.ARC"), reportText("E01Tam2") + reportText("A01Aqu"));

    // Loading it takes it as the day: the old report text is joined back first, then replaced.
    ASSERT_TRUE(day.LoadArchive("two.arc"));
    EXPECT_EQ(listed(day), (std::vector<std::string>{"E01Tam2", "A01Aqu"}));
    EXPECT_FALSE(wf.exists("E01Aqu1"));
    EXPECT_EQ(wf.read("E01Tam2"), reportText("E01Tam2"));
    EXPECT_TRUE(day.limitPending());
    day.Close();
    EXPECT_EQ(wf.read("Morvanta.TXT"), reportText("E01Tam2") + reportText("A01Aqu"));
}

TEST_F(StartedDay, NoSuchArchiveChangesNothing) {
    const std::vector<std::string> before = listed(day);
    EXPECT_FALSE(day.LoadArchive("NONE"));
    EXPECT_EQ(listed(day), before);
    EXPECT_TRUE(wf.exists("E01Aqu1"));
}

TEST_F(StartedDay, AFailedLoadListsNoReportFileThatIsGone) {
    // The day's report files are joined back already (a close that was then refused, say),
    // so the list names files that are gone.
    day.Close();
    ASSERT_FALSE(wf.exists("E01Aqu1"));
    const std::string archive = dayText({"A01Aqu", "A01Tam", "A01GPx", "E01Aqu1", "E01Aqu2", "E01Tam1"});
    wf.write("Archive/DAY", archive);
    {
        // Room for a report file, not for the archive's report text.
        FileSizeLimit full(archive.size() - 10);
        EXPECT_THROW(day.LoadArchive("DAY"), IoError);
    }
    // The list is the report text's that stands (the day's own), every file it names present.
    EXPECT_EQ(wf.read("Morvanta.TXT"), dayText());
    EXPECT_FALSE(day.list().entries.empty());
    for (std::size_t i = 0; i < day.list().entries.size(); ++i) {
        const std::string file = day.EntryFile(static_cast<int>(i));
        if (!file.empty()) {
            EXPECT_TRUE(wf.exists(file)) << file;
        }
    }
    EXPECT_FALSE(day.CheckedFiles().empty());
}

// ---- opening a day file ------------------------------------------------------------------------

/// A day started from its data file, and a folder outside the working folder for the files the
/// user chooses.
class DayFromDataFile : public ::testing::Test {
public:
    TempWorkingFolder wf;
    Day day{wf.folder()};
    const std::string oldData = dataFile(dayText(), 19099);
    std::filesystem::path outside = wf.root().parent_path() / "chosen";

    void SetUp() override {
        wf.write("Data/Morvanta.DAT", oldData);
        wf.write("SimoDump.LST", kSchedule);
        day.StartUp({});
        ASSERT_TRUE(wf.exists("A01GPx"));
        std::filesystem::create_directories(outside);
    }
    void TearDown() override { std::filesystem::remove_all(outside); }

    std::filesystem::path put(const std::string& name, const std::string& bytes) {
        writeFileBytes(outside / name, bytes);
        return outside / name;
    }
    /// Every report the list names has its file.
    void expectListedFilesPresent() {
        EXPECT_FALSE(day.list().entries.empty());
        for (std::size_t i = 0; i < day.list().entries.size(); ++i) {
            const std::string file = day.EntryFile(static_cast<int>(i));
            if (!file.empty()) {
                EXPECT_TRUE(wf.exists(file)) << file;
            }
        }
    }

    static void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

TEST_F(DayFromDataFile, OpenDayFileListsTheNewDayAndKeepsThePreviousDataFile) {
    const std::vector<std::string> next = {"A01Aqu", "E01Aqu1", "A01Tam"};
    const std::string nextData = dataFile(dayText(next), 19100);
    EXPECT_EQ(day.OpenDayFile(put("next.DAT", nextData)), 19100);

    EXPECT_EQ(listed(day), (std::vector<std::string>{"E01Aqu1", "A01Aqu", "A01Tam"}));
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), nextData);
    EXPECT_EQ(wf.read("Data/Morvanta.DAT.previous"), oldData);
    // The old day's report files went back into its text and away; the new day's are cut.
    EXPECT_FALSE(wf.exists("A01GPx"));
    EXPECT_FALSE(wf.exists("E0~Tam1"));
    EXPECT_EQ(wf.read("A01Aqu"), reportText("A01Aqu"));
    EXPECT_TRUE(day.shownFile().empty());
    expectListedFilesPresent();
    day.Close();
    EXPECT_EQ(wf.read("Morvanta.TXT").substr(0, dayText(next).size()), dayText(next));
}

TEST_F(DayFromDataFile, TheOldDaysReportFilesAreJoinedBeforeTheNewDayIsDecoded) {
    // A scratch in a report of the day on show; then a day file whose header claims more blocks
    // than it holds, so its report text outgrows the room left (a full disk) while the copy fits.
    wf.write("A01GPx", reportText("A01GPx") + "scratched\r\n");
    std::string next = dataFile(dayText({"A01Aqu"}), 19100);
    next[0] = 8;
    const std::filesystem::path source = put("long.DAT", next);
    {
        FileSizeLimit full(6 * 4096);
        EXPECT_THROW(day.OpenDayFile(source), IoError);
    }
    // The report text is the old day's with its scratch: it was joined before anything else.
    const std::string text = wf.read("Morvanta.TXT");
    EXPECT_NE(text.find("body of A01GPx\r\nscratched\r\n"), std::string::npos);
    EXPECT_EQ(listed(day).size(), 8u);  // the old day again, from its text
    expectListedFilesPresent();
}

// ---- who may read what the day writes ----------------------------------------------------------

unsigned modeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 07777u;
}

// The permissions of a file written from a source of `mode`: none the source withholds.
unsigned writtenFrom(unsigned mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode & 0644u & ~static_cast<unsigned>(mask);
}

// Every file of the day a user's data file of these permissions was cut into.
void expectReportFiles(const TempWorkingFolder& wf, const Day& day, unsigned expected) {
    ASSERT_FALSE(day.reports().empty());
    for (const ReportFile& report : day.reports())
        for (const std::string& name : {report.file, report.shadow}) EXPECT_EQ(modeOf(wf / name), expected) << name;
}

// What the day writes from a data file others may not read, others may not read either: the
// report files cut from it as it decodes and again from its text, a scratch edit, the
// performances limit, an archive save, the report text the close joins. A data file others
// may read leaves every file as readable as before.
class DayFilesReadableAsTheDataFile : public ::testing::TestWithParam<unsigned> {};

TEST_P(DayFilesReadableAsTheDataFile, FromTheCutToTheClose) {
    const unsigned expected = writtenFrom(GetParam());
    TempWorkingFolder wf;
    wf.write("SimoDump.LST", kSchedule);
    wf.write("Exec/Morvanta.OPT", crlf({"0000", "AXE", "ABCDEFGHIJKLMNOPQRSTUVWXY", "27"}));
    wf.write("Data/Morvanta.DAT", dataFile(dayText(), 9500));
    ASSERT_EQ(::chmod((wf / "Data/Morvanta.DAT").c_str(), GetParam()), 0);
    {
        Day day(wf.folder());
        day.StartUp({});
        ASSERT_EQ(day.reached(), StartStep::Done);
        EXPECT_EQ(modeOf(wf / "Morvanta.TXT"), expected);
        expectReportFiles(wf, day, expected);
        std::vector<std::string> lines = readTextLines(wf / "A01Aqu");
        lines.push_back("scratched");
        ASSERT_EQ(day.SaveScratchEdit("A01Aqu", lines), nullptr);
        EXPECT_EQ(modeOf(wf / "A01Aqu"), expected);
        // The performances limit moves: the listed E reports are written again from their shadows.
        const auto inode = [&](const char* name) {
            struct stat st {};
            return ::stat((wf / name).c_str(), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode("E01Aqu1");
        OptionsChoice choice = day.CurrentChoice();
        choice.performanceLimit = 2;
        choice.limitChanged = true;
        day.ApplyOptions(choice, 0);
        EXPECT_NE(inode("E01Aqu1"), before) << "the limit wrote no file";
        expectReportFiles(wf, day, expected);
        day.SaveArchive("ALL.ARC");
        EXPECT_EQ(modeOf(wf / "Archive/ALL.ARC"), expected);
        day.Close();
    }
    EXPECT_EQ(modeOf(wf / "Morvanta.TXT"), expected);
    EXPECT_NE(wf.read("Morvanta.TXT").find("scratched"), std::string::npos);
    // The next start cuts the joined text as it stands.
    Day again(wf.folder());
    again.StartUp({});
    ASSERT_EQ(again.reached(), StartStep::Done);
    EXPECT_NE(wf.read("A01Aqu").find("scratched"), std::string::npos);
    expectReportFiles(wf, again, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, DayFilesReadableAsTheDataFile, ::testing::Values(0600u, 0640u, 0644u),
                         [](const auto& info) {
                             return "Mode" + std::to_string(info.param / 64) + std::to_string(info.param / 8 % 8) +
                                    std::to_string(info.param % 8);
                         });

// A day file the user keeps private stays private once opened: its copy in the working folder,
// and every file cut from it.
TEST_F(DayFromDataFile, APrivateDayFileOpenedStaysPrivate) {
    const std::filesystem::path source = put("private.DAT", dataFile(dayText({"A01Aqu", "E01Aqu1"}), 19100));
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    EXPECT_EQ(day.OpenDayFile(source), 19100);
    EXPECT_EQ(modeOf(wf / "Data/Morvanta.DAT"), 0600u);
    EXPECT_EQ(modeOf(wf / "Morvanta.TXT"), 0600u);
    expectReportFiles(wf, day, 0600u);
    day.Close();
    EXPECT_EQ(modeOf(wf / "Morvanta.TXT"), 0600u);
}

// ---- subfolders another user planted ----------------------------------------------------------

// A link of another user's at a subfolder, to a folder of the user's elsewhere: the start goes
// on without that subfolder, says which it is, writes and reads nothing there, and the close
// closes.
class DayWithAPlantedSubfolder : public ::testing::TestWithParam<std::string> {};

TEST_P(DayWithAPlantedSubfolder, StartsAndClosesWithoutIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's entry needs root";
    const std::string planted = GetParam();
    TempWorkingFolder wf;
    writeDay(wf);
    wf.write("Exec/Morvanta.OPT", crlf({"0000", "AXE", "ABCDEFGHIJKLMNOPQRSTUVWXY", "57"}));
    wf.write("Data/Morvanta.DAT", dataFile(dayText({"A01Aqu", "A01Tam"}), 9500));
    const std::filesystem::path elsewhere = wf.root().parent_path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::rename(wf / planted, elsewhere / planted);
    const std::filesystem::path mine = elsewhere / planted;
    std::filesystem::create_directory_symlink(mine, wf / planted);
    ASSERT_EQ(::lchown((wf / planted).c_str(), 65534, 65534), 0);
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(mine)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();

    Day day(wf.folder());
    day.StartUp({});
    EXPECT_EQ(day.reached(), StartStep::Done);
    ASSERT_EQ(day.plantedSubfolders().size(), 1u);
    EXPECT_EQ(day.PlantedSubfoldersNote(),
              "Not used: the folder " + planted +
                  ", a symbolic link of another user. Morvanta neither writes nor reads files there; put a "
                  "folder of your own in its place.");
    // Without Exec/ the day's data file is not decoded (its subscriber code is kept there), and
    // without Data/ there is none: the report text as it stands is listed.
    const bool decoded = planted != "Exec" && planted != "Data";
    EXPECT_EQ(listed(day).size(), decoded ? 2u : 8u);
    EXPECT_EQ(day.HasDataFile(), planted != "Data");
    if (planted == "Archive") EXPECT_THROW(day.SaveArchive("DAY1.TXT"), IoError);
    // A job is numbered as ever; without Exec/ the number is not kept.
    EXPECT_EQ(day.PlanPrintChecked(std::chrono::system_clock::now(), Paper{}).number, 1);

    const std::vector<std::string> unwritten = day.Close();
    EXPECT_EQ(unwritten.size(), planted == "Exec" ? 1u : 0u);
    if (planted == "Exec")
        EXPECT_EQ(unwritten[0], "The folder Exec is a symbolic link of another user, so the options were not saved.");
    EXPECT_EQ(listing(), before);
    const std::string text = decoded ? dayText({"A01Aqu", "A01Tam"}) : dayText();
    EXPECT_EQ(wf.read("Morvanta.TXT").substr(0, text.size()), text);
}

INSTANTIATE_TEST_SUITE_P(Subfolders, DayWithAPlantedSubfolder, ::testing::Values("Data", "Exec", "Help", "Archive"),
                         [](const auto& info) { return info.param; });

struct RefusedCase {
    const char* name;
    std::function<std::filesystem::path(DayFromDataFile&)> choose;
    rlim_t fileSizeLimit;  ///< 0: none
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class OpenDayFileRefused : public DayFromDataFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(OpenDayFileRefused, KeepsTheDayOnShowWhole) {
    wf.write("A01GPx", reportText("A01GPx") + "scratched\r\n");
    const std::vector<std::string> before = listed(day);
    const std::filesystem::path source = GetParam().choose(*this);
    {
        std::unique_ptr<FileSizeLimit> full;
        if (GetParam().fileSizeLimit) full = std::make_unique<FileSizeLimit>(GetParam().fileSizeLimit);
        EXPECT_THROW(day.OpenDayFile(source), IoError);
    }
    EXPECT_EQ(listed(day), before);
    EXPECT_EQ(wf.read("A01GPx"), reportText("A01GPx") + "scratched\r\n");
    expectListedFilesPresent();
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), oldData);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(wf / "Data")) ++entries;
    EXPECT_EQ(entries, 1u);  // no partial copy, no previous
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenDayFileRefused,
    ::testing::Values(
        RefusedCase{"TooShort", [](DayFromDataFile& t) { return t.put("short.DAT", "too short"); }, 0},
        RefusedCase{"Folder",
                    [](DayFromDataFile& t) {
                        std::filesystem::create_directory(t.outside / "folder.DAT");
                        return t.outside / "folder.DAT";
                    },
                    0},
        RefusedCase{"Link",
                    [](DayFromDataFile& t) {
                        const auto real = t.put("real.DAT", dataFile(dayText({"A01Aqu"}), 19100));
                        std::filesystem::create_symlink(real, t.outside / "link.DAT");
                        return t.outside / "link.DAT";
                    },
                    0},
        RefusedCase{"DecodesToNothing",
                    [](DayFromDataFile& t) { return t.put("blank.DAT", dataFile("no reports here\r\n", 19100)); }, 0},
        RefusedCase{"TheDayFileItself", [](DayFromDataFile& t) { return t.wf / "Data/Morvanta.DAT"; }, 0},
        RefusedCase{"ClaimsMoreThanARaceDay", [](DayFromDataFile& t) { return t.put("flood.DAT", floodFile()); }, 0},
        RefusedCase{"FullDiskDuringTheCopy",
                    [](DayFromDataFile& t) {
                        return t.put("big.DAT", dataFile(dayText() + std::string(5 * 4096, ' '), 19100));
                    },
                    3 * 4096}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- printing ----------------------------------------------------------------------------------

class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

struct StampCase {
    const char* name;
    std::int64_t unixSeconds;
    const char* zone;
    const char* stamp;  // with the job number 0042
};

class PrintStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(PrintStamp, FromTheTimeItself) {
    const StampCase& c = GetParam();
    TimeZone zone(c.zone);
    TempWorkingFolder wf;
    writeDay(wf);
    wf.write("Exec/Morvanta.JOB", "0041\r\n");
    Day day(wf.folder());
    day.StartUp({});
    for (ListEntry& entry : day.list().entries) entry.checked = false;
    day.list().entries[static_cast<std::size_t>(entryOf(day, "A01GPx"))].checked = true;

    RecordingCanvas canvas;
    RecordingSpooler spooler;
    PrintTarget target{canvas, spooler, "Laser"};
    day.SelectOutputMode(4, Paper{});  // raw PCL: the stream carries the stamped text
    std::string printFile;
    RunPrintJob(
        day.PlanPrintChecked(std::chrono::system_clock::time_point(std::chrono::seconds(c.unixSeconds)), Paper{}),
        target, {}, [&] { printFile = wf.read("Morvanta.PRN"); });
    EXPECT_EQ(printFile, crlf({"\f@A01GPx  Velmoor test day", std::string("Race 1          ID: 4711") + c.stamp,
                               "body of A01GPx"}));
    EXPECT_EQ(day.jobCounter().value(), 42);
    ASSERT_EQ(spooler.documents.size(), 1u);
    EXPECT_NE(spooler.documents[0].bytes.find(std::string("ID: 4711") + c.stamp), std::string::npos);
    EXPECT_FALSE(wf.exists("Morvanta.PRN") || wf.exists("Morvanta.PCL"));
}

INSTANTIATE_TEST_SUITE_P(
    Day, PrintStamp,
    ::testing::Values(StampCase{"WednesdayAfternoonUtc", 1766325909 - 4 * 86400, "UTC", "    3 14:05:09  0042"},
                      StampCase{"SundayLastSecond", 1766361599, "UTC", "    7 23:59:59  0042"},
                      StampCase{"MondayMidnight", 1766361600, "UTC", "    1 00:00:00  0042"},
                      StampCase{"HalfAnHourAfterMidnight", 1766361600 + 1800, "UTC", "    1 00:30:00  0042"},
                      StampCase{"NoonStaysTwelve", 1766361600 + 12 * 3600 + 5, "UTC", "    1 12:00:05  0042"},
                      StampCase{"EveningOnTheTwentyFourHourClock", 1766361600 + 21 * 3600 + 307, "UTC",
                                "    1 21:05:07  0042"},
                      StampCase{"LocalTimeAcrossTheDateLine", 1766361600, "Pacific/Honolulu", "    7 14:00:00  0042"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartedDay, AFailedJobLeavesNoPrintFileAndUsesUpItsNumber) {
    RecordingCanvas canvas;
    RecordingSpooler spooler;
    spooler.failWrites = true;
    PrintTarget target{canvas, spooler, "Laser"};
    day.SelectOutputMode(5, Paper{});
    bool written = false;
    EXPECT_THROW(RunPrintJob(day.PlanPrintChecked(std::chrono::system_clock::now(), Paper{true, true}), target, {},
                             [&] { written = true; }),
                 PrinterError);
    EXPECT_TRUE(written);
    EXPECT_EQ(day.jobCounter().value(), 1);
    JobCounter stored(wf.folder());
    stored.load();
    EXPECT_EQ(stored.value(), 1);
    EXPECT_FALSE(wf.exists("Morvanta.PRN") || wf.exists("Morvanta.PCL"));
    EXPECT_TRUE(day.output().legal && day.output().duplex);

    // The refusing printer of the system path: the document is withdrawn, nothing is left.
    day.SelectOutputMode(2, Paper{});
    canvas.failOnBegin(true);
    EXPECT_THROW(RunPrintJob(day.PlanPrintChecked(std::chrono::system_clock::now(), Paper{}), target, {}),
                 PrinterError);
    EXPECT_EQ(day.jobCounter().value(), 2);
    EXPECT_FALSE(wf.exists("Morvanta.PRN") || wf.exists("Morvanta.PCL"));
}

TEST_F(StartedDay, CurrentViewPrintsTheFileOnShowUnstamped) {
    RecordingCanvas canvas;
    RecordingSpooler spooler;
    PrintTarget target{canvas, spooler, "Laser"};
    day.SelectOutputMode(4, Paper{});

    RunPrintJob(day.PlanCurrentView(), target, {});  // nothing on show: an empty job
    ASSERT_EQ(spooler.documents.size(), 0u);

    EXPECT_FALSE(day.Show("NoSuchFile"));
    EXPECT_TRUE(day.shownFile().empty());
    ASSERT_TRUE(day.Show("a01tam"));
    RunPrintJob(day.PlanCurrentView(), target, {});
    ASSERT_EQ(spooler.documents.size(), 1u);
    EXPECT_NE(spooler.documents[0].bytes.find("ID: 4711 old stamp"), std::string::npos);
    EXPECT_EQ(day.jobCounter().value(), 0);
    EXPECT_FALSE(wf.exists("Morvanta.PRN") || wf.exists("Morvanta.PCL"));
}

// A job is taken from the day when it is planned: marks changed while it runs change nothing of
// it. A preview shows the number the next job will take and uses none.
TEST_F(StartedDay, APlannedJobKeepsWhatWasCheckedAndAPreviewUsesNoNumber) {
    RecordingCanvas canvas;
    RecordingSpooler spooler;
    PrintTarget target{canvas, spooler, "Laser"};
    day.SelectOutputMode(6, Paper{});
    const PrintJobPlan plan = day.PlanPrintChecked(std::chrono::system_clock::now(), Paper{});
    EXPECT_EQ(plan.number, 1);
    EXPECT_EQ(day.jobCounter().value(), 1);
    ASSERT_FALSE(plan.files.empty());
    for (ListEntry& entry : day.list().entries) entry.checked = false;
    RunPrintJob(plan, target, {});
    ASSERT_EQ(spooler.documents.size(), 1u);
    EXPECT_NE(spooler.documents[0].bytes.find("  0001"), std::string::npos);
    EXPECT_FALSE(wf.exists("Morvanta.PRN") || wf.exists("Morvanta.PCL"));

    day.list().entries[static_cast<std::size_t>(entryOf(day, "E01Tam1"))].checked = true;
    const PrintJobPlan preview = day.PlanPreview(std::chrono::system_clock::now(), Paper{true, false});
    EXPECT_EQ(preview.number, 2);
    EXPECT_EQ(day.jobCounter().value(), 1);
    EXPECT_EQ(preview.files, day.CheckedFiles());
    EXPECT_TRUE(preview.legal);
    const std::filesystem::path elsewhere = wf.root().parent_path() / "preview.PRN";
    RecordingCanvas sheets;
    PaintPrintJob(preview, sheets, elsewhere, {});
    EXPECT_EQ(sheets.documents(), 1);
    EXPECT_NE(std::find(sheets.log().begin(), sheets.log().end(), "paper:legal"), sheets.log().end());
    EXPECT_FALSE(wf.exists("Morvanta.PRN") || wf.exists("Morvanta.PCL"));
    std::filesystem::remove(elsewhere);
}

// ---- the schedule and scratch edits -----------------------------------------------------------

// Print Simo Schedule as the window runs it: the plan rewrites SimoDump.LST, the module prints
// it when any line matched. False when nothing was printed.
bool printSchedule(Day& day, PrinterCanvas& canvas) {
    const std::optional<SchedulePlan> plan = day.PlanSchedule("Race Date", false);
    if (plan) RunSchedule(*plan, canvas, nullptr);
    return plan.has_value();
}

TEST(DayRebuild, AMissingScheduleStopsBeforeCutting) {
    TempWorkingFolder wf;
    wf.write("Morvanta.TXT", dayText());
    Day day(wf.folder());
    EXPECT_THROW(day.Rebuild(), IoError);
    EXPECT_FALSE(wf.exists("A01Aqu"));
    EXPECT_TRUE(day.reports().empty());
    // Found without regard to case.
    wf.write("simodump.lst", crlf({"        12:25 -  1 Tam  -  5.5f"}));
    day.Rebuild();
    EXPECT_EQ(day.schedule(), ScheduleTable{"        12:25 -  1 Tam  -  5.5f"});
    EXPECT_EQ(day.reports().size(), kDayReports.size());
}

TEST_F(StartedDay, ScheduleOfTheCheckedTracks) {
    wf.write("SimoDump.LST", crlf({"        12:20 -  1 Aqu  -  6.0f", "        12:25 -  1 Tam  -  5.5f",
                                   "        12:30 -  1 GPx  -  7f"}));
    ASSERT_TRUE(day.LoadArchive("missing") == false);
    wf.write("Archive/DAY", dayText());
    ASSERT_TRUE(day.LoadArchive("DAY"));  // the rebuild reads the schedule table
    ASSERT_EQ(day.schedule().size(), 3u);

    for (ListEntry& entry : day.list().entries) entry.checked = false;
    RecordingCanvas canvas;
    EXPECT_FALSE(printSchedule(day, canvas));
    EXPECT_EQ(wf.read("SimoDump.LST"), "");
    EXPECT_EQ(canvas.documents(), 0);

    day.list().entries[static_cast<std::size_t>(entryOf(day, "E01Tam1"))].checked = true;
    EXPECT_TRUE(printSchedule(day, canvas));
    EXPECT_EQ(wf.read("SimoDump.LST"), crlf({"        12:25 -  1 Tam  -  5.5f"}));
    EXPECT_EQ(canvas.documents(), 1);
}

// A blank entry has no track code; checked, it takes the schedule lines that name no track.
TEST_F(StartedDay, ScheduleOfACheckedBlankEntry) {
    const std::string shortLine = "        9:15 -  1";
    wf.write("SimoDump.LST", crlf({"        12:20 -  1 Aqu  -  6.0f", shortLine, "        12:25 -  1 Tam  -  5.5f"}));
    wf.write("Archive/DAY", dayText());
    ASSERT_TRUE(day.LoadArchive("DAY"));
    for (ListEntry& entry : day.list().entries) entry.checked = false;
    const auto blank = std::find_if(day.list().entries.begin(), day.list().entries.end(),
                                    [](const ListEntry& entry) { return entry.blank(); });
    ASSERT_NE(blank, day.list().entries.end());
    blank->checked = true;
    RecordingCanvas canvas;
    EXPECT_TRUE(printSchedule(day, canvas));
    EXPECT_EQ(wf.read("SimoDump.LST"), crlf({shortLine}));
    EXPECT_EQ(canvas.documents(), 1);
}

TEST_F(StartedDay, ScratchEditIsSavedEvenWhenItsOddsFail) {
    const std::vector<std::string> lines = day.ReportLines("A01Tam");
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> edited = lines;
    edited.push_back("scratched: 3");
    EXPECT_EQ(day.SaveScratchEdit("A01Tam", edited), nullptr);
    EXPECT_EQ(wf.read("A01Tam"), reportText("A01Tam") + crlf({"scratched: 3"}));

    // A file that cannot be replaced is left as it was.
    std::filesystem::create_directory(wf / "Gone");
    EXPECT_THROW(day.SaveScratchEdit("Gone", edited), IoError);
    EXPECT_THROW(day.ReportLines("NoSuchReport"), IoError);
}

}  // namespace
}  // namespace morvanta
