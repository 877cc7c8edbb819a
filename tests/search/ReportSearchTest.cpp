// SPDX-License-Identifier: MIT
// Searching the day's report files: hits with report, race and line, files gone since the list
// was made, a line of 100 MB, the hit limit, stopping; and the watch list over the same search.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "search/ReportSearch.h"
#include "search/WatchList.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;

// Runs searches over a handful of small report files and checks what comes back, then does the
// same for the watch list built on that search. The fixture writes three reports into a temporary
// folder but lists four targets, so one path leads to no file. Results name a report by its index
// in the target list, which is why the tests go back through that list to get a report's name. For
// the watch list, the names become needles and the search outcome is gathered into one summary
// entry for each name.
class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wf.write("E05Aqu",
                 crlf({"\x0C@E05Aqu PERFORMANCES", "", "  Race 5    Aqueduct          6.0f Dirt      ID: 1005", "",
                       "  39    +Silver Tide            TE  81   Okafor / Okafor",
                       "  Race 6    Aqueduct          8.0f Dirt      ID: 1006", "  12   ^Amber Echo",
                       "  20   +SILVER TIDE"}));
        wf.write("A01Tam", crlf({"\x0C@A01Tam A-REPORT", "   1  Silver Tide  before any race"}));
        // Written without crlf so that the last line has no line end. The line mentions a race,
        // yet its appearance is expected under race 0.
        wf.write("C01Aqu", "\x02@C01Aqu CHANGES\r\n  Race  5  #4 silver tide   scratched");
        // The order fixes the indices the tests expect: 0 E05Aqu, 1 Gone, 2 A01Tam, 3 C01Aqu.
        // Adding or moving a target shifts them.
        targets = {
            {"E05Aqu", wf / "E05Aqu"}, {"Gone", wf / "Gone"}, {"A01Tam", wf / "A01Tam"}, {"C01Aqu", wf / "C01Aqu"}};
    }

    test::TempWorkingFolder wf;
    std::vector<SearchTarget> targets;
};

TEST_F(ReportFiles, HitsCarryReportRaceLineAndText) {
    const SearchOutcome out = SearchReports(targets, {Needle("silver tide")});
    EXPECT_FALSE(out.stopped);
    EXPECT_EQ(out.hitCount, 4u);
    EXPECT_EQ(out.reportCount, 3u);
    ASSERT_EQ(out.hits.size(), 4u);
    const ReportHit& first = out.hits[0];
    EXPECT_EQ(targets[first.target].report, "E05Aqu");
    EXPECT_EQ(first.race, 5);
    EXPECT_EQ(first.line, 4u);  // the fifth line
    // Two spaces, the number, four spaces and the plus sign fill columns 0 to 8.
    EXPECT_EQ(first.column, 9u);
    EXPECT_EQ(first.excerpt, "  39    +Silver Tide            TE  81   Okafor / Okafor");
    // excerptColumn counts from the start of the excerpt, column from the start of the line.
    EXPECT_EQ(first.excerpt.substr(first.excerptColumn, 11), "Silver Tide");
    EXPECT_EQ(out.hits[1].race, 6);
    EXPECT_EQ(out.hits[1].line, 7u);
    EXPECT_EQ(targets[out.hits[2].target].report, "A01Tam");
    EXPECT_EQ(out.hits[2].race, 0);  // before the first race header
    EXPECT_EQ(targets[out.hits[3].target].report, "C01Aqu");
    EXPECT_EQ(out.hits[3].line, 1u);  // last line without its line end
    // the report deleted since the list was made is named, the others searched all the same
    EXPECT_EQ(out.unreadable, std::vector<std::size_t>{1});
    // Each entry holds target, needle and race; the needle is 0 throughout because only one was
    // given.
    EXPECT_EQ(out.appearances, (std::vector<Appearance>{{0, 0, 5}, {0, 0, 6}, {2, 0, 0}, {3, 0, 0}}));
}

TEST_F(ReportFiles, TextsThatMatchNothing) {
    // An empty needle, one with a line end and one with Ctrl-Z must give no hits rather than an
    // error; the last is an ordinary text that no report holds.
    for (const Needle& n : {Needle(""), Needle("Silver\nTide"), Needle("\x1A"), Needle("Silver Tide!")}) {
        const SearchOutcome out = SearchReports(targets, {n});
        EXPECT_EQ(out.hitCount, 0u) << n.bytes();
        EXPECT_TRUE(out.hits.empty());
    }
    // the case must match when asked
    EXPECT_EQ(SearchReports(targets, {Needle("SILVER TIDE", true)}).hitCount, 1u);
}

TEST_F(ReportFiles, AFileReplacedByAFolderOrRenamedIsPassedOver) {
    std::filesystem::remove(wf / "A01Tam");
    // The path still exists, so a check for existence alone would not catch this; target 2 must
    // join the missing target 1 as unreadable.
    std::filesystem::create_directory(wf / "A01Tam");
    const SearchOutcome out = SearchReports(targets, {Needle("tide")});
    EXPECT_EQ(out.unreadable, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(out.hitCount, 3u);  // E05Aqu twice, C01Aqu once
}

TEST_F(ReportFiles, KeepsTheHitLimitButEveryAppearance) {
    // The limit of 1 cuts only the stored hits; counts and appearances still cover all four.
    const SearchOutcome out = SearchReports(targets, {Needle("silver tide")}, nullptr, 1);
    EXPECT_EQ(out.hitCount, 4u);
    EXPECT_EQ(out.reportCount, 3u);  // the reports past the limit hold hits all the same
    EXPECT_EQ(out.hits.size(), 1u);
    EXPECT_EQ(out.appearances.size(), 4u);
}

// However the reports are shared out among the threads, the hits kept are the first ones.
TEST(ReportSearch, TheHitsKeptAreTheFirstOnes) {
    test::TempWorkingFolder wf;
    std::vector<SearchTarget> targets;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "A" + std::to_string(100 + i);
        // Three hits in each file, two of them on one line: 60 files give 180 hits.
        wf.write(name, "\x0C@" + name + "\r\ntide tide\r\ntide\r\n");
        targets.push_back({name, wf / name});
    }
    // Repeated because the threads may finish in a different order each time.
    for (int run = 0; run < 20; ++run) {
        const SearchOutcome out = SearchReports(targets, {Needle("tide")}, nullptr, 10);
        EXPECT_EQ(out.hitCount, 180u);
        EXPECT_EQ(out.reportCount, 60u);
        ASSERT_EQ(out.hits.size(), 10u);
        // With three hits a report, hits 0 to 2 belong to target 0 and hit 9 to target 3.
        for (std::size_t i = 0; i < out.hits.size(); ++i) EXPECT_EQ(out.hits[i].target, i / 3) << run;
        // The three hits of a report share needle and race, so they make a single appearance.
        EXPECT_EQ(out.appearances.size(), 60u);
    }
}

TEST_F(ReportFiles, StopsBeforeTheNextFileWhenAsked) {
    SearchProgress progress;
    // Stopped before the search starts, so the result does not depend on timing.
    progress.stop();
    const SearchOutcome out = SearchReports(targets, {Needle("tide")}, &progress);
    EXPECT_TRUE(out.stopped);
    EXPECT_TRUE(out.hits.empty());
    EXPECT_EQ(progress.done(), 0u);

    SearchProgress fresh;
    SearchReports(targets, {Needle("tide")}, &fresh);
    // The count reaches all four targets, so the unreadable one counts as done too.
    EXPECT_EQ(fresh.done(), targets.size());
}

TEST(ReportSearch, ALineOf100MegabytesGivesAShortExcerpt) {
    test::TempWorkingFolder wf;
    std::string line(100u << 20, 'x');
    // Placed in the middle, so the excerpt has to be cut on both sides.
    line.replace(line.size() / 2, 11, "Silver Tide");
    wf.write("E01Big", "\x0C@E01Big\r\n" + line + "\r\nlast\r\n");
    const SearchOutcome out = SearchReports({{"E01Big", wf / "E01Big"}}, {Needle("silver tide")});
    ASSERT_EQ(out.hits.size(), 1u);
    const ReportHit& hit = out.hits[0];
    EXPECT_EQ(hit.line, 1u);
    EXPECT_EQ(hit.column, line.size() / 2);
    EXPECT_LE(hit.excerpt.size(), kExcerptBytes);
    EXPECT_EQ(hit.excerpt.substr(hit.excerptColumn, 11), "Silver Tide");
    EXPECT_TRUE(hit.cutBefore);
    EXPECT_TRUE(hit.cutAfter);
}

TEST(WatchList, NamesKeptOnceTidiedAndRemovedInAnyCase) {
    // Five entries leave three names: the capitals repeat the first name and the empty one is
    // dropped.
    WatchList list({"Silver Tide", "  amber   echo ", "SILVER TIDE", "", "Okafor"});
    EXPECT_EQ(list.names(), (std::vector<std::string>{"Silver Tide", "amber echo", "Okafor"}));
    EXPECT_FALSE(list.add("silver tide"));
    EXPECT_FALSE(list.add("   "));
    EXPECT_FALSE(list.add("two\nlines"));
    EXPECT_FALSE(list.add(std::string(WatchList::kMaxName + 1, 'x')));
    // Bytes 90 and 82 are the capital and small form of one accented letter in code page 437, so
    // the two spellings are the same name.
    EXPECT_TRUE(list.add("\x90lan"));
    EXPECT_TRUE(list.contains("\x82LAN"));
    EXPECT_TRUE(list.remove("AMBER ECHO"));
    EXPECT_FALSE(list.remove("amber echo"));
    EXPECT_EQ(list.names(), (std::vector<std::string>{"Silver Tide", "Okafor", "\x90lan"}));
    WatchList full;
    // The numbered names all differ, so the refusal that follows comes from the list being full,
    // not from a duplicate.
    for (std::size_t i = 0; i < WatchList::kMaxNames; ++i) EXPECT_TRUE(full.add("name " + std::to_string(i)));
    EXPECT_FALSE(full.add("one more"));
}

TEST_F(ReportFiles, WatchedNamesInTheTextAndOverTheDay) {
    WatchList list({"Okafor", "silver tide", "Nobody"});
    const std::string text = "Silver Tide  Okafor / OKAFOR\n";
    TextScan scan(text);
    const auto marks = FindWatched(scan, list);
    ASSERT_EQ(marks.size(), 3u);
    // An index into the list, where this name is second although it comes first in the text.
    EXPECT_EQ(marks[0].name, 1u);  // in order of place
    EXPECT_EQ(marks[0].at.column, 0u);
    EXPECT_EQ(marks[0].length, 11u);
    EXPECT_EQ(marks[1].at.column, 13u);
    EXPECT_EQ(marks[2].at.column, 22u);

    const auto summary = SummariseWatched(SearchReports(targets, list.needles()), list);
    ASSERT_EQ(summary.size(), 3u);
    // The name stands twice on one line of race 5, yet gives one report with one race.
    ASSERT_EQ(summary[0].reports.size(), 1u);  // Okafor: E05Aqu, race 5
    EXPECT_EQ(summary[0].reports[0].target, 0u);
    EXPECT_EQ(summary[0].reports[0].races, std::vector<int>{5});
    ASSERT_EQ(summary[1].reports.size(), 3u);  // Silver Tide: E05Aqu races 5 and 6, A01Tam, C01Aqu
    EXPECT_EQ(summary[1].reports[0].races, (std::vector<int>{5, 6}));
    EXPECT_EQ(summary[1].reports[1].target, 2u);
    EXPECT_EQ(summary[1].reports[1].races, std::vector<int>{0});
    // A name found nowhere keeps its entry, so summary indices match list indices.
    EXPECT_TRUE(summary[2].reports.empty());
}

}  // namespace
}  // namespace morvanta
