// SPDX-License-Identifier: MIT
// The sample-day generator, run as a program and its output read back by the real decoder,
// splitter and performance limit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "catalogue/TrackGroups.h"
#include "intake/DataDecoder.h"
#include "intake/PerformanceLimit.h"
#include "intake/RaceDate.h"
#include "intake/ReportFiles.h"
#include "schedule/ScheduleTable.h"
#include "platform/TextLines.h"
#include "platform/WorkingFolder.h"
#include "tests/support/EmbeddedText.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

constexpr std::size_t kBlock = 4096;
const std::string kGraphStart = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
const std::string kGraphEnd =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
// Compared at column 69, this puts its two joints in columns 71 and 76, where isOddsLine expects
// the decimal points of the numbers below.
const std::string kOddsBorder = "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4";

/// Runs the generator with `args`; its exit status.
int makeSampleDay(const std::string& args) {
    // The shell splits args, so callers quote the paths in it themselves. Both output streams are
    // thrown away; only the exit status tells how the run went.
    const std::string command = std::string("'") + MORVANTA_MAKE_SAMPLE_DAY + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit status: on Linux an exit with 2 arrives as 512.
    // Anything but a normal exit becomes -1, which no test here expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

bool isPerformanceLine(const std::string& line) {
    return line.size() >= 64 && line[41] == '\xB3' && line[63] == '\xB3';
}

bool isOddsHeader(const std::string& line) { return line.size() == 80 && line.compare(69, 9, kOddsBorder) == 0; }
bool isOddsLine(const std::string& line) { return line.size() == 80 && line[71] == '.' && line[76] == '.'; }

// Gives the second character of the first table row that contains the code anywhere, or a null
// character when none does. Tests use the null character to tell a track in no group.
char groupOf(std::string_view code) {
    for (std::size_t i = 0; i < TrackGroupRowCount(); ++i)
        if (TrackGroupTable[i].find(code) != std::string_view::npos) return TrackGroupTable[i][1];
    return '\0';
}

/// A generated day decoded and cut into report files, as the program's start-up does it.
struct DecodedDay {
    test::TempWorkingFolder wf;
    int status = -1;
    int dayNumber = -1;
    ReportNameList reports;
    ScheduleTable schedule;

    // A constructor cannot use ASSERT, so a failed run only leaves its status behind and the steps
    // after it undone; a test must check status before it uses the rest.
    explicit DecodedDay(const std::string& options) {
        status = makeSampleDay(options + " " + quoted(wf / "Data/Morvanta.DAT"));
        if (status != 0) return;
        // As at start-up: the sample schedule is written, the day decoded, then cut.
        wf.write("SimoDump.LST", test::embeddedText("Z"));
        // The reports must show this same number as their subscriber in the second line. dayNumber
        // stays -1 if the callback is not run.
        DecodeDataFile(wf.folder(), "4321", [&](std::uint16_t d) { dayNumber = d; });
        schedule = LoadScheduleTable(wf.folder());
        reports = SplitReportText(wf.folder());
    }
    std::vector<std::string> lines(const ReportFile& r) const { return readTextLines(wf.folder().path(r.file)); }
    std::string dataFile() const { return wf.read("Data/Morvanta.DAT"); }
};

class TypicalDay : public ::testing::Test {
protected:
    // One day is generated for the whole suite and shared, which saves a run of the generator per
    // test. The tests must therefore leave its files as they found them.
    static void SetUpTestSuite() { day_ = new DecodedDay("--typical"); }
    static void TearDownTestSuite() {
        delete day_;
        day_ = nullptr;
    }
    // A fatal failure in SetUp makes the framework skip the test body, so no test works on a day
    // that was not generated.
    void SetUp() override { ASSERT_EQ(day_->status, 0); }
    static DecodedDay* day_;
};
DecodedDay* TypicalDay::day_ = nullptr;

TEST_F(TypicalDay, HasTheHeaderBlockAndWholeScrambledBlocks) {
    const std::string bytes = day_->dataFile();
    ASSERT_EQ(bytes.size() % kBlock, 0u);
    // Bytes above 0x7F must not be sign-extended before they are joined. Both numbers are stored
    // low byte first: day 19099 is 0x4A9B, so byte 2 is 0x9B and byte 3 is 0x4A.
    const auto u = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    // The stored count leaves out the header block: a file of 61 blocks records 60.
    EXPECT_EQ(u(0) | u(1) << 8, bytes.size() / kBlock - 1) << "block count";
    EXPECT_EQ(u(2) | u(3) << 8, 19099u) << "day number";
    EXPECT_GT(bytes.size(), 200u * 1024);
    EXPECT_LT(bytes.size(), 1024u * 1024);

    // The decoded text ends its last line cleanly; the rest of its last block is Ctrl-Z.
    const std::string text = day_->wf.read("Morvanta.TXT");
    EXPECT_EQ(text.size(), bytes.size() - kBlock);
    const std::size_t end = text.find('\x1A');
    ASSERT_NE(end, std::string::npos);
    // Padding only fills up the last block, so the first Ctrl-Z lies within the final 4096 bytes.
    EXPECT_GE(end, text.size() - kBlock);
    EXPECT_EQ(text.substr(end - 2, 2), "\r\n");
    EXPECT_EQ(text.find_first_not_of('\x1A', end), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos) << "a placeholder was left";
}

TEST_F(TypicalDay, HoldsThePromisedReportsInOrder) {
    std::vector<std::string> expected;
    for (const std::string track : {"Aqu", "Tam", "GPx", "Pim", "FGx", "CDx", "WOx", "SAx"}) {
        for (const std::string kind : {"A01", "B01", "X01", "E01", "E11", "C01"}) {
            expected.push_back(kind + track);
            // Eight tracks with six reports each, and one turf report right after the X01 of SAx,
            // make 49 names in file order.
            if (kind == "X01" && track == "SAx") expected.push_back("X01SAxTurf");
        }
    }
    std::vector<std::string> names;
    std::set<char> groups;
    for (const auto& r : day_->reports) {
        names.push_back(r.name);
        groups.insert(groupOf(r.trackCode()));
    }
    EXPECT_EQ(names, expected);
    // Tracks without a group would share the null character; with that removed, eight groups for
    // eight tracks means that each has its own.
    groups.erase('\0');
    EXPECT_EQ(groups.size(), 8u) << "one track group per track";
}

TEST_F(TypicalDay, EveryRaceRunsAtItsPostTimeOfTheSampleSchedule) {
    ASSERT_EQ(day_->schedule.size(), 72u);
    int races = 0;
    for (const auto& r : day_->reports) {
        if (r.type() != 'A') continue;
        const auto lines = day_->lines(r);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            int race = 0;
            char post[8] = {};
            // A race heading needs both the number and the ID mark on one line; the post time is
            // on the line after it, which is why the loop stops one line early.
            if (std::sscanf(lines[i].c_str(), "  Race %d", &race) != 1 || lines[i].find("ID: ") == std::string::npos)
                continue;
            ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), "  Post %7s", post), 1) << lines[i + 1];
            ++races;
            char key[16];
            // Race 3 at GPx becomes " 3 GPx", six characters that match columns 16 to 21 of a
            // schedule line.
            std::snprintf(key, sizeof key, "%2d %.3s", race, std::string(r.trackCode()).c_str());
            const auto line = std::find_if(day_->schedule.begin(), day_->schedule.end(),
                                           [&](const std::string& s) { return s.compare(16, 6, key) == 0; });
            ASSERT_NE(line, day_->schedule.end()) << "no schedule line for race" << key;
            EXPECT_EQ(line->substr(8, 5), std::string(5 - std::strlen(post), ' ') + post) << key;
        }
    }
    EXPECT_EQ(races, 8 * 7);
}

TEST_F(TypicalDay, ReportsHaveDistinctFilesAndShadowCopies) {
    // One set takes the files and the shadows, so a shadow may not collide with another report's
    // file either. E01Aqu and E11Aqu get E0~Aqu and E1~Aqu, which stay apart.
    std::set<std::string> files;
    for (const auto& r : day_->reports) {
        EXPECT_EQ(r.file, r.name);
        std::string shadow = r.name;
        shadow[2] = '~';
        EXPECT_EQ(r.shadow, shadow);
        EXPECT_TRUE(files.insert(foldName(r.file)).second) << r.file;
        EXPECT_TRUE(files.insert(foldName(r.shadow)).second) << r.shadow;
    }
}

TEST_F(TypicalDay, ReportsOpenWithTheirMarkerAndSubscriberAndFitTheLine) {
    for (const auto& r : day_->reports) {
        SCOPED_TRACE(r.name);
        const auto lines = day_->lines(r);
        ASSERT_GE(lines.size(), 3u);
        const char page = r.type() == 'C' ? '\x02' : '\x0C';
        // The braces build a string of two characters; round brackets would read them as a count
        // and a fill character. The space after the name keeps X01SAx from matching X01SAxTurf.
        const std::string marker = std::string{page, '@'} + r.name + " ";
        EXPECT_EQ(lines[0].substr(0, marker.size()), marker);
        EXPECT_NE(lines[1].find("Subscriber: 4321"), std::string::npos);
        for (const auto& line : lines) EXPECT_LE(line.size(), 80u) << line;
    }
}

TEST_F(TypicalDay, IdentificationLinesLeaveRoomForTheStamp) {
    for (const auto& r : day_->reports) {
        SCOPED_TRACE(r.name);
        int ids = 0;
        for (const auto& line : day_->lines(r)) {
            const std::size_t p = line.find("ID: ");
            if (p == std::string::npos) continue;
            ++ids;
            // p counts from 0 and p + 1 is the column counted from 1. The two limits together
            // allow p from 16 to 52, since 52 + 1 + 7 + 20 = 80.
            EXPECT_GT(p + 1, 16u) << "would not be stamped: " << line;
            EXPECT_LE(p + 1 + 7 + 20, 80u) << "the stamp would run past 80: " << line;
            // Four digits follow "ID: " at p + 4 to p + 7, so the line must have p + 8 characters
            // before they are read.
            ASSERT_GE(line.size(), p + 8);
            EXPECT_TRUE(std::all_of(line.begin() + static_cast<std::ptrdiff_t>(p + 4),
                                    line.begin() + static_cast<std::ptrdiff_t>(p + 8),
                                    [](char c) { return c >= '0' && c <= '9'; }))
                << line;
        }
        if (r.type() == 'C')
            EXPECT_EQ(ids, 0);
        else
            EXPECT_GT(ids, 0);
    }
}

TEST_F(TypicalDay, RatingReportsCarryOddsTablesWhoseFairOddsAddUp) {
    int tables = 0;
    for (const auto& r : day_->reports) {
        const auto lines = day_->lines(r);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!isOddsHeader(lines[i])) continue;
            EXPECT_EQ(r.type(), 'A') << "odds table in " << r.name;
            ++tables;
            double fair = 0;
            std::size_t j = i + 1;
            for (; j < lines.size() && isOddsLine(lines[j]); ++j) {
                const double a = std::stod(lines[j].substr(69, 4));
                const double b = std::stod(lines[j].substr(74, 4));
                EXPECT_GT(a, 0.0);
                EXPECT_GT(b, 0.0);
                // Odds of b to 1 stand for a chance of 1 / (b + 1): 1.0 gives 0.5 and 3.0 gives
                // 0.25, so odds of 1.0, 3.0 and 3.0 add up to 1. The tolerance below leaves room
                // for the single decimal printed.
                fair += 1.0 / (b + 1.0);
            }
            EXPECT_GE(j - i - 1, 5u) << r.name << " line " << i + 1;
            EXPECT_NEAR(fair, 1.0, 0.06) << r.name << " line " << i + 1;
            ASSERT_LT(j, lines.size());
            EXPECT_EQ(lines[j], "") << "the table ends at a blank line";
        }
    }
    EXPECT_EQ(tables, 8 * 7) << "one odds table per race of every A report";
}

TEST_F(TypicalDay, PerformanceGraphsHoldLongAndShortRecordsThatTheLimitCuts) {
    int longRecords = 0, shortRecords = 0, shortened = 0;
    for (const auto& r : day_->reports) {
        if (r.type() != 'E') continue;
        SCOPED_TRACE(r.name);
        bool inGraph = false;
        int count = 0;
        for (const auto& line : day_->lines(r)) {
            if (line.find(kGraphStart) != std::string::npos) {
                EXPECT_FALSE(inGraph);
                inGraph = true;
                count = 0;
            } else if (line.find(kGraphEnd) != std::string::npos) {
                EXPECT_TRUE(inGraph);
                inGraph = false;
                if (count > 14) ++longRecords;
                if (count < 14) ++shortRecords;
            } else if (isPerformanceLine(line)) {
                EXPECT_TRUE(inGraph);
                EXPECT_EQ(line.size(), 80u);
                ++count;
            }
        }
        EXPECT_FALSE(inGraph);

        // LimitPerformances changes the report in the shared folder. The text is kept and written
        // back after the checks, otherwise later tests would read shortened records.
        const std::string before = day_->wf.read(r.file);
        LimitPerformances(day_->wf.folder(), r, 7);
        const auto limited = day_->lines(r);
        int most = 0;
        for (const auto& line : limited) {
            if (line.find(kGraphStart) != std::string::npos) count = 0;
            if (isPerformanceLine(line)) most = std::max(most, ++count);
        }
        // Equality shows that the limit is reached and not passed: no graph keeps more than 7, and
        // at least one keeps exactly 7.
        EXPECT_EQ(most, 7);
        if (day_->wf.read(r.file).size() < before.size()) ++shortened;
        day_->wf.write(r.file, before);
    }
    EXPECT_GT(longRecords, 10);
    EXPECT_GT(shortRecords, 10);
    EXPECT_EQ(shortened, 16) << "every E report has horses with more than seven races";
}

TEST_F(TypicalDay, PagesAreLongAndCutIntoBlocksAtBlankLines) {
    std::size_t longest = 0, longPages = 0, largestBlock = 0;
    for (const auto& r : day_->reports) {
        std::size_t page = 0, block = 0;
        const auto finishPage = [&] {
            longest = std::max(longest, page);
            if (page >= 100 && page <= 400) ++longPages;
            page = 0;
        };
        for (const auto& line : day_->lines(r)) {
            // The line with the form feed belongs to the page it opens, so the page before is
            // closed first. At a report's first line that page has 0 lines and changes nothing.
            if (line.find('\x0C') != std::string::npos) finishPage();
            ++page;
            block = line.empty() ? 0 : block + 1;
            largestBlock = std::max(largestBlock, block);
        }
        finishPage();
    }
    EXPECT_LE(longest, 400u);
    EXPECT_GE(longPages, 20u);
    EXPECT_LE(largestBlock, 40u) << "a block too tall to share a page with others";
}

TEST(SampleDay, TheDayNumberIsTheHeadersAndTheReportsDate) {
    struct Case {
        const char* option;
        int day;
    } cases[] = {{"", 19099}, {"--day 6696", 6696}, {"--day 0", 0}, {"--day 65535", 65535}};
    // Day 0 and day 65535 are the ends of the 16-bit range; without an option the default day
    // 19099 is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        DecodedDay day(std::string("--reports 3 ") + c.option);
        ASSERT_EQ(day.status, 0);
        // dayNumber is an int, so the -1 of a day never decoded cannot pass for 65535.
        EXPECT_EQ(day.dayNumber, c.day);
        ASSERT_FALSE(day.reports.empty());
        EXPECT_NE(day.lines(day.reports[0])[0].find(DayToDateText(static_cast<std::uint16_t>(c.day))),
                  std::string::npos);
    }
}

class ReportCount : public ::testing::TestWithParam<int> {};

TEST_P(ReportCount, WritesExactlyThatManyReports) {
    DecodedDay day("--reports " + std::to_string(GetParam()));
    ASSERT_EQ(day.status, 0);
    ASSERT_EQ(day.reports.size(), static_cast<std::size_t>(GetParam()));
    EXPECT_EQ(day.reports[0].name, "A01Tam");
    std::set<std::string> names;
    for (const auto& r : day.reports) {
        EXPECT_TRUE(names.insert(foldName(r.name)).second) << r.name;
        EXPECT_NE(groupOf(r.trackCode()), '\0') << r.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ReportCount, ::testing::Values(1, 7, 250), ::testing::PrintToStringParamName());

TEST(SampleDay, LargeDayHasAThousandReportsOverEveryTrackGroup) {
    DecodedDay day("--large");
    ASSERT_EQ(day.status, 0);
    const std::size_t size = day.dataFile().size();
    EXPECT_GE(size, 20u << 20);
    EXPECT_LE(size, 40u << 20);
    ASSERT_EQ(day.reports.size(), 1000u);
    std::set<std::string> files;
    std::set<char> groups, kinds;
    for (const auto& r : day.reports) {
        EXPECT_TRUE(files.insert(foldName(r.file)).second) << r.file;
        EXPECT_TRUE(files.insert(foldName(r.shadow)).second) << r.shadow;
        groups.insert(groupOf(r.trackCode()));
        kinds.insert(r.type());
    }
    EXPECT_EQ(groups.count('\0'), 0u);
    EXPECT_EQ(groups.size(), 25u);
    EXPECT_EQ(kinds, (std::set<char>{'A', 'B', 'C', 'E', 'X'}));
}

TEST(SampleDay, SameArgumentsGiveTheSameBytes) {
    test::TempWorkingFolder wf;
    // Anything that varied between runs, such as the clock or a random seed, would make the two
    // files differ.
    for (const char* options : {"--typical", "--reports 40 --day 19100"}) {
        ASSERT_EQ(makeSampleDay(std::string(options) + " " + quoted(wf / "one")), 0);
        ASSERT_EQ(makeSampleDay(std::string(options) + " " + quoted(wf / "two")), 0);
        EXPECT_EQ(wf.read("one"), wf.read("two")) << options;
    }
}

TEST(SampleDay, RefusesBadArgumentsWithoutWritingAnything) {
    test::TempWorkingFolder wf;
    const std::string out = quoted(wf / "out.dat");
    for (const std::string& args : std::vector<std::string>{
             "--reports 0 " + out, "--reports 4001 " + out, "--reports x " + out, "--day 65536 " + out,
             "--day -1 " + out, "--frobnicate " + out, "", "--reports", out + " " + quoted(wf / "second.dat")}) {
        // Bad arguments must give 2 and an output that cannot be written gives 1, so a caller can
        // tell a wrong call from a failed one.
        EXPECT_EQ(makeSampleDay(args), 2) << args;
        EXPECT_FALSE(wf.exists("out.dat")) << args;
    }
    EXPECT_EQ(makeSampleDay(quoted(wf / "missing-folder" / "out.dat")), 1) << "an unwritable output is an error";
}

}  // namespace
}  // namespace morvanta
