// SPDX-License-Identifier: MIT
// Building the report list: filters, order, columns, check marks, the selection, and the marks
// put back by name after a rebuild.
#include <gtest/gtest.h>

#include "catalogue/ReportList.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using Texts = std::vector<std::string>;

// The shadow's name has '~' for the third character, or added at the end of a shorter name: E12GPx
// gives E1~GPx. Name and file are the same here, so a test can open a report by its listed name.
ReportFile reportNamed(const std::string& name) {
    std::string shadow = name;
    if (shadow.size() >= 3)
        shadow[2] = '~';
    else
        shadow += '~';
    return ReportFile{name, name, shadow};
}

// Keeps the order given, so an entry's report index is the position of the name in the test's own
// list.
ReportNameList reportsNamed(const Texts& names) {
    ReportNameList reports;
    for (const auto& n : names) reports.push_back(reportNamed(n));
    return reports;
}

// One column of the list: the given rows, then blank rows to 15.
Texts column(Texts rows) {
    // This also cuts: more than 15 rows would lose the rest without a word, so a test has to split
    // a longer run into columns itself.
    rows.resize(kListColumnRows);
    return rows;
}

// Joins the columns in the order of the flat entries vector: row r of column c is entry 15 * c +
// r. An empty part stands for a whole column of blanks.
Texts columns(std::initializer_list<Texts> parts) {
    Texts all;
    for (const auto& p : parts) {
        const Texts c = column(p);
        all.insert(all.end(), c.begin(), c.end());
    }
    return all;
}

// Blank entries come out as empty strings, which is what column() pads with. Equal texts of
// different reports look the same here, so tests that care which report it is check the index too.
Texts textsOf(const ReportListModel& list, const ReportNameList& reports) {
    Texts texts;
    for (const auto& e : list.entries) texts.emplace_back(ListText(reports, e));
    return texts;
}

Options following(std::string types, std::string groups = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ") {
    Options options;
    options.reportTypes = std::move(types);
    options.trackGroups = std::move(groups);
    return options;
}

class ReportList : public ::testing::Test {
protected:
    // The list is built before any report file is touched, so an error while limiting is thrown
    // after the list exists but before it is returned.
    ReportListModel build(const ReportNameList& reports, const Options& options, bool limitPending = false) {
        // As the day builds its list: the listed performance reports limited while pending.
        ReportListModel list = BuildReportList(reports, options);
        if (limitPending) LimitFollowedPerformances(wf.folder(), reports, options);
        return list;
    }
    // GoogleTest makes a new fixture for each test, so files written by one test are not seen by
    // the next.
    test::TempWorkingFolder wf;
};

TEST_F(ReportList, SixteenAReportsWithTheirXPartners) {
    const Texts tracks = {"Tam", "Pln", "Fer", "SRx", "Sac", "Fno", "SAx", "Dmr",
                          "LRC", "LAx", "Del", "Cby", "EmD", "GPx", "GPW", "OTC"};
    Texts names;
    // Names are added backwards and the summaries first, so the expected order can only come from
    // the builder. A track has different numbers in its two names (A01Tam, X10Tam), which shows
    // that partners are found by track alone.
    for (std::size_t i = tracks.size(); i-- > 0;) names.push_back("X1" + std::to_string(i % 10) + tracks[i]);
    for (std::size_t i = tracks.size(); i-- > 0;)
        names.push_back("A" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + tracks[i]);
    const ReportNameList reports = reportsNamed(names);
    const ReportListModel list = build(reports, following("AXE"));

    Texts a, x;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        a.push_back("A" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + tracks[i]);
        x.push_back("X1" + std::to_string(i % 10) + tracks[i]);
    }
    // Four columns of 15: the first fifteen A reports, their partners on the same rows, then the
    // sixteenth and its partner. An A column and its X column stay together, so the X reports
    // follow their partners' order and not their own.
    ASSERT_EQ(list.entries.size(), 60u);
    EXPECT_EQ(textsOf(list, reports),
              columns({Texts(a.begin(), a.begin() + 15), Texts(x.begin(), x.begin() + 15), {a[15]}, {x[15]}}));
    for (const auto& entry : list.entries) {
        // A blank entry has no report; its index of -1 would turn into a huge number in the cast
        // below.
        if (entry.blank()) continue;
        const std::string& name = reports[static_cast<std::size_t>(entry.report)].name;
        EXPECT_EQ(entry.checked, name[0] != 'X') << name;
        EXPECT_EQ(entry.summary, name[0] == 'X') << name;
    }
    EXPECT_EQ(list.selected, 0);
}

// The B tracks come first, then E, then A with its X column, which is there even when it has no
// summary to show. Within a track the reports are sorted by name.
TEST_F(ReportList, BAndEReportsOfEachTrackStartAColumn) {
    const ReportNameList reports =
        reportsNamed({"E12GPx", "B12AquR3", "B12BelR1", "B12AquR1", "B12BelR2", "B12AquR2", "A12Aqu"});
    const ReportListModel list = build(reports, following("AXEB"));
    EXPECT_EQ(textsOf(list, reports),
              columns({{"B12AquR1", "B12AquR2", "B12AquR3"}, {"B12BelR1", "B12BelR2"}, {"E12GPx"}, {"A12Aqu"}, {}}));
    // Entry 30 is the top of the third column. Its index still refers to the name list as given,
    // where E12GPx is first, and not to the sorted order.
    EXPECT_EQ(list.entries[30].report, 0);
}

TEST_F(ReportList, ATrackOfMoreThanFifteenRunsOnIntoTheNextColumn) {
    Texts names;
    // B10 to B26 are 17 reports of one track: 15 fill a column and two run on into the next.
    // B30Bel then starts a new column instead of filling up the one before it.
    for (int i = 10; i < 27; ++i) names.push_back("B" + std::to_string(i) + "Aqu");
    names.push_back("B30Bel");
    const ReportNameList reports = reportsNamed(names);
    const ReportListModel list = build(reports, following("B"));
    EXPECT_EQ(textsOf(list, reports),
              columns({Texts(names.begin(), names.begin() + 15), {names[15], names[16]}, {"B30Bel"}}));
}

TEST_F(ReportList, XBesideItsAReportOnly) {
    const ReportNameList reports = reportsNamed({"X12Aqu", "A12Tam", "X12Bel", "A12Aqu", "X13Aqu"});
    const ReportListModel list = build(reports, following("AXE"));
    // The later of the two Aqu summaries stands beside the Aqu report; Bel has no A report.
    EXPECT_EQ(textsOf(list, reports), columns({{"A12Aqu", "A12Tam"}, {"X13Aqu"}}));
    // Entry 15 is the row beside entry 0. Index 4 is X13Aqu: when a track has two summaries, the
    // later one takes the place.
    EXPECT_EQ(list.entries[15].report, 4);
    EXPECT_TRUE(list.entries[0].checked);
    EXPECT_FALSE(list.entries[15].checked);
    EXPECT_FALSE(list.entries[16].checked);  // blank
}

// Upper case sorts before lower case, so A11TPx stands before A11Tam ('P' is 0x50, 'a' is 0x61),
// and a name comes before a longer one that begins with it.
TEST_F(ReportList, ByteWiseOrderOfTheWholeName) {
    const ReportNameList reports = reportsNamed({"A11TamLate", "A11Tam", "A11TPx", "A10Tam", "A11Tam"});
    const ReportListModel list = build(reports, following("A"));
    EXPECT_EQ(textsOf(list, reports), columns({{"A10Tam", "A11TPx", "A11Tam", "A11Tam", "A11TamLate"}, {}}));
    // Equal names keep their order of the name list.
    EXPECT_EQ(list.entries[2].report, 1);
    EXPECT_EQ(list.entries[3].report, 4);
}

// B12 is left out because it has no track. The cut at 15 characters is for display only: the entry
// still leads to the report with its full name.
TEST_F(ReportList, LongNamesShowFifteenCharacters) {
    const ReportNameList reports = reportsNamed({"B12", "E12GPxWithALongerName"});
    const ReportListModel list = build(reports, following("EB"));
    ASSERT_EQ(list.entries.size(), 15u);
    EXPECT_EQ(ListText(reports, list.entries[0]), "E12GPxWithALong");
    EXPECT_EQ(list.entries[0].report, 1);
}

struct FilterCase {
    const char* name;
    const char* types;
    const char* groups;
    Texts names;
    Texts listed;  // the first column, empty when nothing is listed
};

// WithParamInterface instead of TestWithParam, because ReportList already derives from
// testing::Test and a second such base would make the class ambiguous.
class Filters : public ReportList, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, OnlyFollowedReportsAreListed) {
    const auto& c = GetParam();
    const ReportNameList reports = reportsNamed(c.names);
    const ReportListModel list = build(reports, following(c.types, c.groups));
    // With nothing to list there are no entries at all, not a column of blanks, and no selection;
    // -1 must not be used as an index.
    if (c.listed.empty()) {
        EXPECT_TRUE(list.entries.empty());
        EXPECT_EQ(list.selected, -1);
    } else {
        EXPECT_EQ(textsOf(list, reports), columns({c.listed}));
        EXPECT_EQ(list.selected, 0);
    }
}

// Following X alone lists nothing, since a summary appears only beside a listed A report. Types
// other than A, X, B and E are never listed, even when followed. The remaining cases apply the
// track rules of IsTrackFollowed to whole names.
INSTANTIATE_TEST_SUITE_P(
    Lists, Filters,
    ::testing::Values(FilterCase{"NoReports", "AXEB", "ABC", {}, {}},
                      FilterCase{"OnlyXFollowed", "X", "ABCY", {"A12Tam", "X12Tam", "X12Aqu"}, {}},
                      FilterCase{"OtherTypesNeverListed", "CEB", "ABC", {"C12Tam", "E12Tam"}, {"E12Tam"}},
                      FilterCase{"TrackInNoRow", "AXEB", "ABCDEFGHIJKLMNOPQRSTUVWXY", {"E12Zzz", "E12tam"}, {}},
                      FilterCase{"GroupNotFollowed", "E", "BC", {"E12Tam", "E12Pln"}, {"E12Pln"}},
                      FilterCase{"ShortCodeMatchesAnyRow", "E", "R", {"E12Px", "E12Zx"}, {"E12Px"}},
                      FilterCase{"OneLetterCode", "E", "P", {"E12P", "E12Q"}, {"E12P"}},
                      FilterCase{"LettersWithoutRows", "E", "@Z", {"E12Tam", "E12WOx"}, {}},
                      FilterCase{"NameWithoutTrack", "E", "ABC", {"E12", "E1"}, {}}),
    [](const auto& info) { return info.param.name; });

// ---- performance limiting while the list is built ----------------------------------------------

class LimitWhileBuilding : public ReportList {
protected:
    // The bars are set after the text, so they stand at indexes 41 and 63 for any number. With one
    // digit the text is exactly the six characters it replaces and the line stays 70 long.
    static std::string perf(int i) {
        std::string line(70, ' ');
        line.replace(0, 6, "race " + std::to_string(i));
        line[41] = line[63] = '\xB3';
        return line;
    }
    // Must stay declared ahead of the next member, whose initialiser copies it; members are
    // initialised in the order of their declaration.
    const std::string start = "\xDA" + std::string(8, '\xC4') + "\xC2" + std::string(7, '\xC4');
    const std::vector<std::string> full = {"\x0C@E", start, perf(1), perf(2), perf(3)};

    // Report files that say "untouched" beside shadows that hold the full graph.
    ReportNameList writeReports(const Texts& names) {
        ReportNameList reports = reportsNamed(names);
        for (const auto& r : reports) {
            // File and shadow differ on purpose: a limited report can only have got its lines from
            // the shadow, and a report left alone still says "untouched".
            replaceTextFile(wf / r.file, {"untouched"});
            replaceTextFile(wf / r.shadow, full);
        }
        return reports;
    }
    std::vector<std::string> fileOf(const std::string& name) { return readTextLines(wf / name); }
};

TEST_F(LimitWhileBuilding, ListedEReportsAreLimitedWhilePending) {
    const ReportNameList reports = writeReports({"E12GPx", "E12Tam", "E13GPx"});
    Options options = following("AXE", "F");  // GPx followed, Tam not
    options.performanceLimit = 2;
    const std::vector<std::string> limited = {"\x0C@E", start, perf(1), perf(2)};

    build(reports, options, false);
    for (const auto& r : reports) EXPECT_EQ(fileOf(r.file), Texts{"untouched"}) << r.name;

    // Limit 2 leaves the page line, the start line and the first two of three performances. E12Tam
    // stays as it was because group F does not hold its track.
    build(reports, options, true);
    EXPECT_EQ(fileOf("E12GPx"), limited);
    EXPECT_EQ(fileOf("E13GPx"), limited);
    EXPECT_EQ(fileOf("E12Tam"), Texts{"untouched"});

    options.reportTypes = "AX";  // E no longer followed: not limited again
    // A lower limit makes the check count: had the report been limited again, only one performance
    // would be left.
    options.performanceLimit = 1;
    build(reports, options, true);
    EXPECT_EQ(fileOf("E12GPx"), limited);
}

TEST_F(LimitWhileBuilding, MissingShadowStopsTheBuild) {
    const ReportNameList reports = writeReports({"E12GPx"});
    // The shadow's name as reportNamed() forms it from E12GPx. Without the shadow the call has to
    // throw before it writes to the report.
    std::filesystem::remove(wf / "E1~GPx");
    EXPECT_THROW(build(reports, following("E"), true), IoError);
    EXPECT_EQ(fileOf("E12GPx"), Texts{"untouched"});
}

// ---- marks and selection after a rebuild ------------------------------------------------------

// Entries of a hand-made list: each report entry names a report of its own (equal texts are
// different reports, so marks can only follow the text).
struct Entries {
    ReportNameList reports;
    // Adds a report for each text and returns an entry with its index. New and old entries must
    // draw on the same object, because RestoreMarksByName gets a single name list for both. The
    // summary flag follows the leading X, and an empty text adds no report.
    ListEntry operator()(const std::string& text, bool checked) {
        if (text.empty()) return ListEntry{-1, checked};
        reports.push_back(reportNamed(text));
        return ListEntry{static_cast<std::int32_t>(reports.size() - 1), checked, text[0] == 'X'};
    }
};

// Old entries are matched by text, and the last match wins: A12Tam was unmarked, then marked, and
// ends up marked. "Gone" matches nothing, so the selection stays at 0.
TEST(RestoreMarks, LastEqualOldEntryDecides) {
    Entries entry;
    ReportListModel list;
    list.entries = {entry("B12Aqu", true), entry("", false),       entry("E12GPx", true),
                    entry("A12Tam", true), entry("X12Tam", false), entry("", false)};
    list.selected = 0;
    const std::vector<ListEntry> old = {entry("E12GPx", false), entry("", true),       entry("A12Tam", false),
                                        entry("A12Tam", true),  entry("X12Tam", true), entry("", false),
                                        entry("", true)};
    RestoreMarksByName(list, entry.reports, old, "Gone");
    std::vector<bool> marks;
    for (const auto& e : list.entries) marks.push_back(e.checked);
    // B12Aqu was not listed before and keeps the rebuild's mark; blanks take the last old blank's.
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false, true, true, true}));
    EXPECT_EQ(list.selected, 0);
}

// All three names share their first fifteen characters, so both new entries take the one old mark,
// and the selection goes to the later of the two.
TEST(RestoreMarks, TextIsTheFirstFifteenCharacters) {
    Entries entry;
    ReportListModel list;
    list.entries = {entry("E12GPxWithALongerName", false), entry("E12GPxWithALong", false)};
    const std::vector<ListEntry> old = {entry("E12GPxWithALongName", true)};
    RestoreMarksByName(list, entry.reports, old, "E12GPxWithALong");
    EXPECT_TRUE(list.entries[0].checked);
    EXPECT_TRUE(list.entries[1].checked);
    EXPECT_EQ(list.selected, 1);
}

struct SelectionCase {
    const char* name;
    // The text that was selected before the rebuild, not an index; empty means a blank row was
    // selected.
    const char* oldSelected;
    int selected;
};

class RestoreSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(RestoreSelection, LastEqualNewEntryIsSelected) {
    Entries entry;
    ReportListModel list;
    list.entries = {entry("A12Aqu", true),  entry("A12Tam", true),  entry("", false),
                    entry("X12Aqu", false), entry("X12Aqu", false), entry("", false)};
    list.selected = 0;
    // No old entries are passed, so the marks have nothing to follow and the case tests the
    // selection alone. Among equal texts the last one is taken, as for X12Aqu at 3 and 4, and
    // blanks count as equal to each other.
    RestoreMarksByName(list, entry.reports, {}, GetParam().oldSelected);
    EXPECT_EQ(list.selected, GetParam().selected);
}

INSTANTIATE_TEST_SUITE_P(Lists, RestoreSelection,
                         ::testing::Values(SelectionCase{"SameReport", "A12Tam", 1},
                                           SelectionCase{"RepeatedTextTakesTheLast", "X12Aqu", 4},
                                           SelectionCase{"BlankTakesTheLastBlank", "", 5},
                                           SelectionCase{"NoLongerListedKeepsTheFirst", "E12GPx", 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ReportList, InitialChecksEveryReportButXAndBlanks) {
    const ReportNameList reports = reportsNamed({"A12Tam", "X12Tam", "E12GPx", "X12GPx", "A12GPx"});
    ReportListModel list = build(reports, following("AXE"));
    for (auto& e : list.entries) e.checked = e.blank();  // every mark the wrong way round
    SetInitialChecks(list);
    // Counts the entries that show a report; without it the loop would also pass on an empty list
    // or one that lacks some of the five.
    std::size_t listed = 0;
    for (const auto& e : list.entries) {
        const std::string_view text = ListText(reports, e);
        EXPECT_EQ(e.checked, !text.empty() && text[0] != 'X') << text;
        listed += !text.empty();
    }
    EXPECT_EQ(listed, 5u);
}

// An index past the end of the name list is treated like a blank, so a list that no longer fits
// its reports gives empty text instead of a read beyond the vector.
TEST(ListTextOf, BlankAndUnknownReportsShowNothing) {
    const ReportNameList reports = reportsNamed({"A12Tam"});
    EXPECT_EQ(ListText(reports, ListEntry{0, false}), "A12Tam");
    EXPECT_EQ(ListText(reports, ListEntry{}), "");
    EXPECT_EQ(ListText(reports, ListEntry{1, true}), "");
}

}  // namespace
}  // namespace morvanta
