// SPDX-License-Identifier: MIT
// Cutting the graphs of an E report to a number of performance lines per horse.
#include <gtest/gtest.h>

#include "intake/PerformanceLimit.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using Lines = std::vector<std::string>;

// The start shape is 17 bytes long. graphStart() puts two blanks before it and more bytes after
// it, so the shape has to be found inside a longer line, not at its beginning.
const std::string kStart = "\xDA" + std::string(8, '\xC4') + "\xC2" + std::string(7, '\xC4');
const std::string kEnd = "\xC0" + std::string(8, '\xC4') + "\xC1" + std::string(12, '\xC4') + "\xD9";

std::string graphStart() { return "  " + kStart + "\xC4\xC4\xBF speed"; }
std::string graphEnd() { return "  " + kEnd; }

// A line with the bar at column 42 and, when `secondBar`, at column 64.
std::string barLine(const std::string& label, bool secondBar, std::size_t length = 70) {
    // The length must be at least 42, or 64 with the second bar: the bars are written by index
    // into a line that is not grown, index 41 being column 42 and index 63 column 64. The label
    // replaces as many blanks as it has characters, so the columns stay where they are.
    std::string line(length, ' ');
    line.replace(0, label.size(), label);
    line[41] = '\xB3';
    if (secondBar) line[63] = '\xB3';
    return line;
}
std::string performance(int i) { return barLine("race " + std::to_string(i), true); }
std::string layoff(int i) { return barLine("layoff after " + std::to_string(i), false); }

// A graph of `races` performance lines, each followed by a layoff line.
Lines graph(int races) {
    Lines lines{graphStart()};
    for (int i = 1; i <= races; ++i) lines.insert(lines.end(), {performance(i), layoff(i)});
    lines.push_back(graphEnd());
    return lines;
}

// What the graph keeps under limit n: the first n races and the lines between them.
Lines limitedGraph(int races, int n) {
    Lines lines{graphStart()};
    for (int i = 1; i <= std::min(races, n); ++i) {
        lines.push_back(performance(i));
        // The n-th race is the last line kept, so the layoff after it goes too. limitedGraph(16,
        // 3) holds race 1, layoff 1, race 2, layoff 2 and race 3 between the markers;
        // limitedGraph(2, 14) never reaches race 14 and equals graph(2).
        if (i < n) lines.push_back(layoff(i));
    }
    lines.push_back(graphEnd());
    return lines;
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Limit : public ::testing::Test {
protected:
    // The E report as the split leaves it: the report file and its shadow copy alike.
    void writeReport(const Lines& lines) {
        replaceTextFile(wf / report.file, lines);
        replaceTextFile(wf / report.shadow, lines);
    }
    Lines reportFile() const { return readTextLines(wf / report.file); }

    test::TempWorkingFolder wf;
    // The fields are the report's name, its file and its shadow copy, in that order.
    ReportFile report{"E12GPx", "E12GPx", "E1~GPx"};
};

// `limit` is what the caller asks for and `kept` the number of races it really allows; the two
// differ outside 1 to 14.
struct LimitCase {
    int limit;
    int kept;
};

class LimitValues : public Limit, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitValues, KeepFirstRacesOfEveryGraph) {
    const auto [limit, kept] = GetParam();
    // Races 99 and 98 have both bars but stand before the first start line and after the last end
    // line, so they must survive whatever the limit is.
    const Lines head{"\x0C@E12GPx Performances", performance(99), "horse one"};
    // Two graphs show that the count starts again at each start line: with limit 3 the first keeps
    // three of its 16 races and the second keeps both of its own.
    const Lines full = joined({head, graph(16), {"horse two"}, graph(2), {performance(98)}});
    writeReport(full);
    LimitPerformances(wf.folder(), report, limit);
    EXPECT_EQ(reportFile(),
              joined({head, limitedGraph(16, kept), {"horse two"}, limitedGraph(2, kept), {performance(98)}}));
    EXPECT_EQ(readTextLines(wf / report.shadow), full);
}

// Limits below 1 act as 1 and limits above 14 act as 14. With 20, the 16-race graph therefore
// loses races 15 and 16, and the 2-race graph stays whole.
INSTANTIATE_TEST_SUITE_P(Limits, LimitValues,
                         ::testing::Values(LimitCase{-5, 1}, LimitCase{0, 1}, LimitCase{1, 1}, LimitCase{3, 3},
                                           LimitCase{14, 14}, LimitCase{20, 14}),
                         [](const auto& info) {
                             // GoogleTest takes no minus sign in a parameter name, so -5 becomes
                             // Minus5Keeps1.
                             const int l = info.param.limit;
                             return (l < 0 ? "Minus" + std::to_string(-l) : std::to_string(l)) + "Keeps" +
                                    std::to_string(info.param.kept);
                         });

struct ShapeCase {
    const char* name;
    Lines lines;
    int limit;
    Lines expected;
};

class GraphShapes : public Limit, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(GraphShapes, LimitedAsDrawn) {
    const auto& c = GetParam();
    writeReport(c.lines);
    LimitPerformances(wf.folder(), report, c.limit);
    EXPECT_EQ(reportFile(), c.expected);
}

// A start line opens a new graph even when the last one has no end line, and a graph left open
// runs to the end of the file, which is why "after" is dropped. A line with both markers opens
// nothing, so its three races stay. A bar in the very last column of a 64-character line still
// counts as the second bar: that line uses up the limit of 1, and all that follows is dropped up
// to the end line.
INSTANTIATE_TEST_SUITE_P(
    Limits, GraphShapes,
    ::testing::Values(ShapeCase{"NoEndLineRunsToNextStart",
                                {graphStart(), performance(1), performance(2), graphStart(), performance(1),
                                 performance(2), "after"},
                                1,
                                {graphStart(), performance(1), graphStart(), performance(1)}},
                      ShapeCase{"BothMarkersLeaveTheGraphClosed",
                                {"  " + kStart + " " + kEnd, performance(1), performance(2), performance(3)},
                                1,
                                {"  " + kStart + " " + kEnd, performance(1), performance(2), performance(3)}},
                      ShapeCase{"PerformanceLinesNeedBothBars",
                                {graphStart(), barLine("exactly 64", true, 64), barLine("short", false, 63),
                                 performance(2), graphEnd()},
                                1,
                                {graphStart(), barLine("exactly 64", true, 64), graphEnd()}},
                      ShapeCase{"LongLinesCopiedWhole",
                                {graphStart(), barLine("long", true, 300), barLine("longer", true, 5000), graphEnd(),
                                 std::string(9000, 'x')},
                                1,
                                {graphStart(), barLine("long", true, 300), graphEnd(), std::string(9000, 'x')}},
                      ShapeCase{"FewerRacesThanLimitCopiedWhole", graph(3), 7, graph(3)}),
    [](const auto& info) { return info.param.name; });

TEST_F(Limit, EachRunStartsFromTheShadowCopy) {
    const Lines full = joined({{"\x0C@E12GPx"}, graph(10), graph(6)});
    writeReport(full);
    LimitPerformances(wf.folder(), report, 2);
    ASSERT_EQ(reportFile(), joined({{"\x0C@E12GPx"}, limitedGraph(10, 2), limitedGraph(6, 2)}));
    // Raising the limit from 2 to 5 brings back races 3 to 5, which the report file no longer
    // holds; a run that read its own earlier result would stay at two.
    LimitPerformances(wf.folder(), report, 5);
    EXPECT_EQ(reportFile(), joined({{"\x0C@E12GPx"}, limitedGraph(10, 5), limitedGraph(6, 5)}));
    EXPECT_EQ(readTextLines(wf / report.shadow), full);
}

TEST_F(Limit, MissingShadowFailsBeforeTheReportFileIsTouched) {
    replaceTextFile(wf / report.file, graph(9));
    EXPECT_THROW(LimitPerformances(wf.folder(), report, 1), IoError);
    EXPECT_EQ(reportFile(), graph(9));
    // A scratch file left behind by the failed run would make this six.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf.root()), {}), 5);  // 4 folders + the file
}

// The split writes a report it is given a limit for already limited, exactly as
// LimitPerformances makes it from the shadow copy; the shadow copy and the other reports stay
// whole.
TEST(LimitWhileCutting, GivesTheFileTheLimitWouldMake) {
    test::TempWorkingFolder wf;
    const Lines limitedReport = joined({{"\x0C@E12GPx Performances", "horse one"}, graph(16), {"horse two"}, graph(5)});
    const Lines wholeReport = joined({{"\x0C@E13GPx Performances"}, graph(9)});
    replaceTextFile(wf / "Morvanta.TXT", joined({{"preamble"}, limitedReport, wholeReport}));

    // Only E12GPx gets a limit; for E13GPx the nullopt means that nothing is cut.
    const ReportNameList reports = SplitReportText(
        wf.folder(), [](std::string_view name) { return name == "E12GPx" ? std::optional<int>(3) : std::nullopt; });
    ASSERT_EQ(reports.size(), 2u);
    const ReportFile& limited = reports[0];
    EXPECT_EQ(readTextLines(wf / limited.shadow), limitedReport);
    // The cut file is read before LimitPerformances writes it again, since the later comparison
    // needs the lines as the split made them.
    const Lines cut = readTextLines(wf / limited.file);
    EXPECT_EQ(
        cut,
        joined({{"\x0C@E12GPx Performances", "horse one"}, limitedGraph(16, 3), {"horse two"}, limitedGraph(5, 3)}));
    LimitPerformances(wf.folder(), limited, 3);
    EXPECT_EQ(readTextLines(wf / limited.file), cut);
    EXPECT_EQ(readTextLines(wf / reports[1].file), wholeReport);
    EXPECT_EQ(readTextLines(wf / reports[1].shadow), wholeReport);
}

}  // namespace
}  // namespace morvanta
