// SPDX-License-Identifier: MIT
// Race header lines: the rule line by line, and the races of the generated day's reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "intake/DataDecoder.h"
#include "intake/ReportFiles.h"
#include "platform/TextLines.h"
#include "search/RaceHeaders.h"
#include "tests/support/Programs.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Checks how race numbers are read from report lines and how a place in a report is traced back to
// its race. The table of cases feeds single lines to RaceOfHeaderLine, where an empty optional
// means the line is no header. FindRaceHeaders then collects the headers of a whole text in order,
// and RaceAt uses that list to find the race for an offset. The last test, built only when the
// sample day tool is configured, runs a generated day through decoding and splitting before it
// looks for headers.
struct HeaderCase {
    const char* label;
    std::string line;
    std::optional<int> race;
};

class HeaderLines : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLines, RaceNumber) { EXPECT_EQ(RaceOfHeaderLine(GetParam().line), GetParam().race); }

// The "ID:" counts only from position 17 on, counted from 1: "  Race 5" has eight characters, so
// seven blanks put it at 16 and eight at 17. "Race" must be a word of its own, before the ID, with
// a separate number after it; 0 and 1234 are refused. In "Races: Race 4" the first word fails and
// the search goes on to the second.
INSTANTIATE_TEST_SUITE_P(
    Lines, HeaderLines,
    ::testing::Values(
        HeaderCase{"RatingReport", "  Race 5    Aqueduct          6.0f Dirt      ID: 1234", 5},
        HeaderCase{"TwoDigits", "  Race 12   Santa Anita       8.5f Turf      ID: 0042", 12},
        HeaderCase{"PaddedNumber", "  Race  7  Tampa Bay Downs    ID: 9999", 7},
        HeaderCase{"StampedAlready", "  Race 3    Pimlico           6.0f Dirt      ID: 1234    3 14:05:09  0042", 3},
        HeaderCase{"IdTooEarlyIsNoIdentification", "Race 5 ID: 1234", std::nullopt},
        HeaderCase{"IdAtPosition16", "  Race 5" + std::string(7, ' ') + "ID: 1234", std::nullopt},
        HeaderCase{"IdAtPosition17", "  Race 5" + std::string(8, ' ') + "ID: 1234", 5},
        HeaderCase{"ChangesLineHasNoId", "  Race  5  #3 Silver Tide                 scratched", std::nullopt},
        HeaderCase{"RaceBoxOfPerformances", " \xB3 Sat 14-Mar-2026   Race  5  Aqu   6.0f \xB3   84", std::nullopt},
        HeaderCase{"RaceAfterTheId", "  Aqueduct                      ID: 1234 Race 5", std::nullopt},
        HeaderCase{"PartOfAWord", "  Horserace 5                  ID: 1234", std::nullopt},
        HeaderCase{"NoNumber", "  Race day at Aqueduct          ID: 1234", std::nullopt},
        HeaderCase{"NumberJoined", "  Race5 Aqueduct                ID: 1234", std::nullopt},
        HeaderCase{"RaceZero", "  Race 0    Aqueduct            ID: 1234", std::nullopt},
        HeaderCase{"TooLarge", "  Race 1234 Aqueduct            ID: 1234", std::nullopt},
        HeaderCase{"SecondWordCounts", "  Races: Race 4  Aqueduct       ID: 1234", 4},
        HeaderCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.label; });

TEST(RaceHeaders, LinesOffsetsAndTheRaceOfEachPlace) {
    const std::string text =
        "\x0C@A01Aqu A-REPORT\n"
        "\n"
        "  Race 1    Aqueduct          6.0f Dirt      ID: 1001\n"
        "   1  Silver Tide\n"
        "  Race 2    Aqueduct          8.0f Dirt      ID: 1002\n"
        "   1  Amber Echo\n";
    const auto headers = FindRaceHeaders(text);
    ASSERT_EQ(headers.size(), 2u);
    // The fields are the zero-based line, the byte offset where that line starts, and the race
    // number.
    EXPECT_EQ(headers[0], (RaceHeader{2, text.find("  Race 1"), 1}));
    EXPECT_EQ(headers[1], (RaceHeader{4, text.find("  Race 2"), 2}));
    // Places before the first header belong to no race and give 0. A header's own offset already
    // counts as its race, and the last race reaches to the end of the text.
    EXPECT_EQ(RaceAt(headers, 0), 0);
    EXPECT_EQ(RaceAt(headers, text.find("Silver")), 1);
    EXPECT_EQ(RaceAt(headers, headers[1].offset), 2);
    EXPECT_EQ(RaceAt(headers, text.size()), 2);
    EXPECT_TRUE(FindRaceHeaders("").empty());
    EXPECT_EQ(RaceAt({}, 10), 0);
}

#ifdef MORVANTA_SAMPLE_DAY_TOOL
// Every report of the generated day as the program cuts it: the rating, summary and performances
// reports carry their card's races in order, the changes report none.
TEST(RaceHeaders, ReportsOfTheTypicalDay) {
    test::TempWorkingFolder wf;
    // The steps below build on the file this tool writes, so a failed run must end the test here.
    ASSERT_EQ(test::runProgram({MORVANTA_SAMPLE_DAY_TOOL, "--typical", (wf / "Data/Morvanta.DAT").string()}), 0);
    wf.write("SimoDump.LST", "");
    DecodeDataFile(wf.folder(), "0000", [](std::uint16_t) {});
    const ReportNameList reports = SplitReportText(wf.folder());
    ASSERT_EQ(reports.size(), 49u);

    std::string text;
    for (const ReportFile& r : reports) {
        readLineText(wf.folder().path(r.file), text);
        std::vector<int> races;
        for (const RaceHeader& h : FindRaceHeaders(text)) races.push_back(h.race);
        SCOPED_TRACE(r.name);
        switch (r.type()) {
        case 'A':
        case 'B': EXPECT_EQ(races, (std::vector<int>{1, 2, 3, 4, 5, 6, 7})); break;
        case 'E':  // the card in two parts
            // The loop does not know which part of the card a report holds, so either one is
            // accepted.
            EXPECT_TRUE(races == (std::vector<int>{1, 2, 3, 4}) || races == (std::vector<int>{5, 6, 7}));
            break;
        case 'X':  // the races of its course only
            EXPECT_FALSE(races.empty());
            // Gaps are allowed, since a course need not have every race; only falling numbers
            // fail.
            EXPECT_TRUE(std::is_sorted(races.begin(), races.end()));
            break;
        default: EXPECT_TRUE(races.empty());
        }
    }
}
#endif

}  // namespace
}  // namespace morvanta
