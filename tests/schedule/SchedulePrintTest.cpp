// SPDX-License-Identifier: MIT
// Schedule paging, filtering and printing on a recording canvas, read back from a real
// SimoDump.LST in a temporary working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "platform/IoError.h"
#include "platform/PrinterError.h"
#include "platform/TextLines.h"
#include "schedule/Schedule.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::RecordingCanvas;

// Prints generated schedules on a canvas that records its draws, then takes the record apart to
// check page sizes, positions and sheets. PrintSchedule gets its lines from the working folder, so
// a test has to write the schedule file before it prints. pagesOf starts a new page wherever this
// race date was drawn, and the paging and layout tests compare the result with tables of cases.
// The filter test works on lists alone, and the failure tests read the canvas log to see whether a
// document was ended, aborted or never begun.
constexpr const char* kDate = "Sun 29-Mar-1992";

// A 40-column schedule line as the data file carries it; `i` makes every line distinct.
std::string scheduleLine(int i, const char* code = "GPx") {
    // The format gives 40 characters when the code has three, and the code then stands in columns
    // 20 to 22. For i = 61 the fields are 2:01, 2, GPx and 6.1.
    char buf[64];
    std::snprintf(buf, sizeof buf, "        %2d:%02d - %2d %s  - %4.1ff T       ", 1 + i / 60 % 12, i % 60, i % 12 + 1,
                  code, 5.0 + (i % 50) / 10.0);
    return buf;
}

std::vector<std::string> scheduleLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back(scheduleLine(i));
    return lines;
}

// One printed page: where its race date stands and the schedule lines drawn under it.
struct Page {
    // Zero-based index into the recorded sheets, whereas printing progress counts sheets from 1.
    // Two pages printed side by side share it.
    int sheet;
    // Left edge of the page on its sheet: 0, or the middle of the sheet for a right half.
    int x;
    std::vector<RecordingCanvas::Draw> lines;
};

// Cuts the recorded sheets into pages at every race date; checks the date's place and font.
std::vector<Page> pagesOf(const RecordingCanvas& canvas) {
    std::vector<Page> pages;
    for (std::size_t s = 0; s < canvas.sheets().size(); ++s) {
        for (const auto& d : canvas.sheets()[s].draws) {
            // The size of 18 points alone marks a race date; any other draw is taken for a
            // schedule line. If the date were printed in another size, the lines would have no
            // page to belong to.
            if (d.pointSize == 18) {
                EXPECT_EQ(d.text, kDate);
                EXPECT_EQ(d.y, 75);
                EXPECT_EQ(d.font, "Courier New");
                EXPECT_TRUE(d.bold);
                // The date stands 525 units in from the page's left edge, so subtracting that
                // gives the edge itself: a date at 2925 means a page at 2400.
                pages.push_back(Page{static_cast<int>(s), d.x - 525, {}});
            } else {
                // Without this guard, pages.back() would be called on an empty vector. The failure
                // is a non-fatal one because gtest's fatal assertions cannot be used in a function
                // that returns a value.
                if (pages.empty()) {
                    ADD_FAILURE() << "a schedule line before the first race date";
                    continue;
                }
                EXPECT_EQ(d.font, "Courier New");
                EXPECT_EQ(d.pointSize, 12);
                EXPECT_TRUE(d.bold);
                EXPECT_EQ(d.x, pages.back().x);
                pages.back().lines.push_back(d);
            }
        }
    }
    return pages;
}

// Writes `lines` as the filtered schedule and prints it.
RecordingCanvas printLines(const std::vector<std::string>& lines, SimoSettings settings, bool twoUp, int width = 4800,
                           int height = 6360) {
    test::TempWorkingFolder wf;
    // The lines go through the file because PrintSchedule takes the folder, not the lines.
    WriteScheduleFile(wf.folder(), lines);
    RecordingCanvas canvas(width, height);
    PrintSchedule(wf.folder(), kDate, settings, twoUp, canvas);
    return canvas;
}

// ---- lines per page --------------------------------------------------------------------------

struct PagingCase {
    // The optimum and maximum settings and the number of schedule lines, in the order
    // SimoLinesPerPage takes them.
    int o, m, n;
    // The page class is not the page count: 129 lines at 32 a page are class 3 but fill five
    // pages.
    int lines, pageClass, pages;
};

class LinesPerPage : public ::testing::TestWithParam<PagingCase> {};

TEST_P(LinesPerPage, PagesAsPrinted) {
    const auto& c = GetParam();
    const SimoPaging p = SimoLinesPerPage(c.o, c.m, c.n);
    EXPECT_EQ(p.linesPerPage, c.lines);
    EXPECT_EQ(p.pageClass, c.pageClass);

    // Printed one page per sheet: every page but the last holds L lines.
    const auto canvas = printLines(scheduleLines(c.n), SimoSettings{std::uint16_t(c.o), std::uint16_t(c.m)}, false);
    const auto pages = pagesOf(canvas);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.pages));
    EXPECT_EQ(canvas.sheets().size(), pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        // The last page takes what is left: 129 lines at 32 a page leave 129 - 32 * 4 = 1 for the
        // fifth.
        const int expected = k + 1 < pages.size() ? c.lines : c.n - c.lines * (c.pages - 1);
        EXPECT_EQ(pages[k].lines.size(), static_cast<std::size_t>(expected)) << "page " << k + 1;
    }
}

// The rows follow one pattern, once the settings are in range. Up to the maximum, all lines go on
// one page; up to twice the maximum, half of them do. That number is rounded up to a multiple of
// four and is at least the optimum, so 65 lines give 33 and then 36. Beyond twice the maximum, the
// optimum itself is the page size: with 32 and 64, 129 lines give 32.
INSTANTIATE_TEST_SUITE_P(Table, LinesPerPage,
                         ::testing::Values(PagingCase{32, 64, 20, 32, 1, 1}, PagingCase{32, 64, 33, 36, 1, 1},
                                           PagingCase{32, 64, 47, 48, 1, 1}, PagingCase{32, 64, 64, 64, 1, 1},
                                           PagingCase{32, 64, 65, 36, 2, 2}, PagingCase{32, 64, 80, 40, 2, 2},
                                           PagingCase{32, 64, 97, 52, 2, 2}, PagingCase{32, 64, 128, 64, 2, 2},
                                           PagingCase{32, 64, 129, 32, 3, 5}, PagingCase{40, 56, 47, 48, 1, 1},
                                           PagingCase{40, 56, 57, 40, 2, 2}, PagingCase{40, 56, 113, 40, 3, 3},
                                           PagingCase{48, 48, 40, 48, 1, 1}, PagingCase{48, 48, 49, 48, 2, 2},
                                           PagingCase{48, 48, 97, 48, 3, 3}, PagingCase{33, 63, 64, 32, 2, 2},
                                           PagingCase{64, 32, 40, 32, 2, 2},
                                           // settings outside 32..64 are clamped first
                                           PagingCase{0, 65535, 100, 52, 2, 2}, PagingCase{100, 1, 33, 32, 2, 2}),
                         [](const auto& info) {
                             const auto& c = info.param;
                             return "o" + std::to_string(c.o) + "_m" + std::to_string(c.m) + "_n" + std::to_string(c.n);
                         });

// Only the calculation runs here, nothing is printed. 65535 is the largest count 16 bits can hold,
// and it must still come out as class 3 with the optimum as page size.
TEST(LinesPerPage, HugeCountsStayOnTheOptimum) {
    const SimoPaging p = SimoLinesPerPage(36, 64, 65535);
    EXPECT_EQ(p.linesPerPage, 36);
    EXPECT_EQ(p.pageClass, 3);
}

// ---- vertical layout -------------------------------------------------------------------------

struct LayoutCase {
    int lines;                   // lines printed (and so L)
    std::map<int, int> yOfLine;  // 1-based line -> y
};

class VerticalLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(VerticalLayout, PitchAndGapsOnAPageOf6000) {
    const auto& c = GetParam();
    const auto lines = scheduleLines(c.lines);
    const auto pages = pagesOf(printLines(lines, SimoSettings{}, false, 4800, 6000));
    // These two checks are fatal because the code below indexes the first page and its lines by
    // position.
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].lines.size(), lines.size());
    EXPECT_EQ(pages[0].x, 0);
    for (const auto& [line, y] : c.yOfLine) EXPECT_EQ(pages[0].lines[line - 1].y, y) << "line " << line;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(pages[0].lines[i].text, "        " + lines[i].substr(8, 32));
}

INSTANTIATE_TEST_SUITE_P(Examples, VerticalLayout,
                         ::testing::Values(LayoutCase{32,
                                                      {{1, 345}, {2, 510}, {3, 675}, {4, 840}, {5, 1046}, {32, 5747}}},
                                           LayoutCase{64, {{1, 335}, {2, 417}, {4, 581}, {5, 683}, {64, 5801}}}),
                         [](const auto& info) { return "L" + std::to_string(info.param.lines); });

// The first eight columns are replaced by blanks, so a line of eight characters or fewer prints as
// blanks only, and "12345678ABC" keeps just "ABC". The last line is 41 characters long and loses
// its final blank.
TEST(PrintSchedule, PrintsColumnsNineToFortyAfterEightSpaces) {
    const std::vector<std::string> lines = {"", "short", "12345678ABC",
                                            std::string("ABCDEFGH") + std::string(32, 'x') + "beyond 40",
                                            "        \xB3 1:02 -  1 GPx  - 10.0f T       "};
    const auto pages = pagesOf(printLines(lines, SimoSettings{}, false));
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> printed;
    for (const auto& d : pages[0].lines) printed.push_back(d.text);
    EXPECT_EQ(printed,
              (std::vector<std::string>{"        ", "        ", "        ABC", "        " + std::string(32, 'x'),
                                        "        \xB3 1:02 -  1 GPx  - 10.0f T      "}));
}

// ---- sheets and two-up -----------------------------------------------------------------------

struct SheetCase {
    const char* name;
    int n;
    bool twoUp;
    bool landscape;
    // per page: sheet, x, line count
    std::vector<std::array<int, 3>> pages;
};

// The sheets a run reports; asks for a stop once sheet `stopAt` is reported.
class SheetLog : public PrintProgress {
public:
    // Sheets are reported from 1, so the default of 0 never matches and no stop is asked for.
    explicit SheetLog(int stopAt = 0) : stopAt_(stopAt) {}
    void sheet(int n, int total) override {
        reported.push_back({n, total});
        // Once made, the request stays: a later sheet does not withdraw it.
        stop_ = stop_ || n == stopAt_;
    }
    bool cancelRequested() const override { return stop_; }
    std::vector<std::array<int, 2>> reported;

private:
    int stopAt_;
    bool stop_ = false;
};

class Sheets : public ::testing::TestWithParam<SheetCase> {};

TEST_P(Sheets, PagesSheetsAndHalves) {
    const auto& c = GetParam();
    test::TempWorkingFolder wf;
    const auto lines = scheduleLines(c.n);
    WriteScheduleFile(wf.folder(), lines);
    RecordingCanvas canvas(4801, 6360);  // odd width: the right half starts at W div 2
    // Landscape exchanges width and height, so the right half then starts at 6360 / 2 = 3180
    // instead of 2400.
    if (c.landscape) canvas.setOrientation(PrinterCanvas::Orientation::Landscape);
    SheetLog progress;
    PrintSchedule(wf.folder(), kDate, SimoSettings{}, c.twoUp, canvas, &progress);

    const auto pages = pagesOf(canvas);
    const int sheets = c.pages.back()[0] + 1;
    // Progress is reported once for each page, not for each sheet, so a sheet carrying two pages
    // is reported twice under the same number.
    ASSERT_EQ(progress.reported.size(), pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k)
        EXPECT_EQ(progress.reported[k], (std::array<int, 2>{c.pages[k][0] + 1, sheets})) << "page " << k + 1;
    ASSERT_EQ(pages.size(), c.pages.size());
    std::size_t next = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        EXPECT_EQ(pages[k].sheet, c.pages[k][0]) << "page " << k + 1;
        EXPECT_EQ(pages[k].x, c.pages[k][1]) << "page " << k + 1;
        ASSERT_EQ(pages[k].lines.size(), static_cast<std::size_t>(c.pages[k][2])) << "page " << k + 1;
        // every page starts its positions afresh and carries the lines in file order
        const int pitch = 15 * canvas.pageHeight() / (17 * c.pages[0][2]);
        // The first page is full in each of these cases, so its line count serves as the lines per
        // page in the pitch. With 64 lines on a height of 6360 the pitch is 95400 / 1088 = 87, a
        // quarter of it is 21 and half of that 10, which puts the first line at 335.
        EXPECT_EQ(pages[k].lines.front().y, pitch / 4 / 2 + 325);
        for (const auto& d : pages[k].lines) EXPECT_EQ(d.text, "        " + lines[next++].substr(8, 32));
    }
    // The counter runs on across the pages, so reaching the end shows that no line was dropped or
    // repeated.
    EXPECT_EQ(next, lines.size());
    EXPECT_EQ(canvas.sheets().size(), static_cast<std::size_t>(c.pages.back()[0] + 1));

    // one document, begun and ended, and the orientation left as the printer had it
    EXPECT_EQ(canvas.documents(), 1);
    EXPECT_FALSE(canvas.inDocument());
    EXPECT_EQ(canvas.log().back(), "end");
    // The one entry in the landscape case comes from this test's own call above; printing must add
    // none.
    EXPECT_EQ(std::count_if(canvas.log().begin(), canvas.log().end(),
                            [](const std::string& e) { return e.rfind("orientation:", 0) == 0; }),
              c.landscape ? 1 : 0);
}

// Two-up changes the sheets only where the lines make two pages: 65 lines then go side by side on
// one sheet. The 129 lines of page class 3 keep one page to a sheet even when two-up is asked for.
INSTANTIATE_TEST_SUITE_P(
    DefaultSettings, Sheets,
    ::testing::Values(
        SheetCase{"Lines64", 64, false, false, {{0, 0, 64}}}, SheetCase{"Lines64TwoUp", 64, true, false, {{0, 0, 64}}},
        SheetCase{"Lines65", 65, false, false, {{0, 0, 36}, {1, 0, 29}}},
        SheetCase{"Lines65TwoUp", 65, true, false, {{0, 0, 36}, {0, 2400, 29}}},
        SheetCase{"Lines65TwoUpLandscape", 65, true, true, {{0, 0, 36}, {0, 3180, 29}}},
        SheetCase{"Lines129", 129, false, false, {{0, 0, 32}, {1, 0, 32}, {2, 0, 32}, {3, 0, 32}, {4, 0, 1}}},
        SheetCase{"Lines129TwoUp", 129, true, false, {{0, 0, 32}, {1, 0, 32}, {2, 0, 32}, {3, 0, 32}, {4, 0, 1}}}),
    [](const auto& info) { return info.param.name; });

TEST(PrintSchedule, TwoUpSettingIsTakenFromTheArgument) {
    // the stored setting does not decide; the dialog's check box at print time does
    SimoSettings stored;
    stored.twoUp = true;
    // With the default maximum of 64, 65 is the smallest count that fills two pages, and so the
    // first at which two-up changes the number of sheets.
    EXPECT_EQ(printLines(scheduleLines(65), stored, false).sheets().size(), 2u);
    stored.twoUp = false;
    EXPECT_EQ(printLines(scheduleLines(65), stored, true).sheets().size(), 1u);
}

// ---- filtering -------------------------------------------------------------------------------

TEST(FilterSchedule, MatchesTrackCodesOfCheckedEntriesExactly) {
    const std::vector<std::string> table = {scheduleLine(0, "GPx"),
                                            scheduleLine(1, "AQU"),
                                            scheduleLine(2, "gpx"),
                                            scheduleLine(3, "SA "),
                                            scheduleLine(4, "GPx"),
                                            "        12:20 -  1",    // 18 characters: empty code
                                            "        12:20 -  1 G",  // 20 characters: code "G"
                                            ""};
    struct Case {
        const char* name;
        std::vector<std::string> checked;
        std::vector<std::size_t> expected;  // indices into the table
    };
    // The code of a checked entry is the three characters after its first three, and it must equal
    // columns 20 to 22 of the line. "A12SA" gives "SA", which differs from the "SA " in the table,
    // while "A12SA xyz" gives "SA " and matches. Entries of three characters or fewer give an
    // empty code, which equals that of lines ending before column 20.
    const std::vector<Case> cases = {
        {"NoneChecked", {}, {}},
        {"OneTrack", {"A12GPx"}, {0, 4}},
        {"CaseMatters", {"E12gpx"}, {2}},
        {"SeveralEntriesOneLineOnce", {"A12GPx", "B12GPx", "X12AQU"}, {0, 1, 4}},
        {"TrailingBlankOfCode", {"A12SA"}, {}},
        {"CodeWithBlank", {"A12SA xyz"}, {3}},
        {"BlankEntryMatchesShortLinesOnly", {""}, {5, 7}},
        {"ShortNameHasShortCode", {"A1"}, {5, 7}},
        {"NameOfFourGivesOneCharacter", {"A12G"}, {6}},
        {"UnknownTrack", {"A12BEL"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        // The indices rise in each case, so the comparison also requires the lines to stay in
        // table order.
        for (auto i : c.expected) expected.push_back(table[i]);
        EXPECT_EQ(FilterSchedule(table, c.checked), expected) << c.name;
    }
}

// The file keeps the spelling it was found under. A second file beside it would leave two
// candidates for a reader that ignores case.
TEST(WriteScheduleFile, ReplacesTheFileFoundWithoutRegardToCase) {
    test::TempWorkingFolder wf;
    wf.write("SimoDump.Lst", "old line\r\nanother\r\n");
    WriteScheduleFile(wf.folder(), {scheduleLine(0), "", scheduleLine(1)});
    EXPECT_EQ(wf.read("SimoDump.Lst"), test::crlf({scheduleLine(0), "", scheduleLine(1)}));
    EXPECT_FALSE(wf.exists("SimoDump.LST"));

    // An empty schedule empties the file, so that the former lines cannot be printed again.
    WriteScheduleFile(wf.folder(), {});
    EXPECT_EQ(wf.read("SimoDump.Lst"), "");
}

// With no entry checked, no line passes the filter and the file is empty. Printing must then
// return without a single logged canvas call, not begin a document with a blank sheet.
TEST(PrintSchedule, NoMatchingLinePrintsNothing) {
    test::TempWorkingFolder wf;
    WriteScheduleFile(wf.folder(), FilterSchedule({scheduleLine(0), scheduleLine(1)}, {}));
    EXPECT_EQ(wf.read("SimoDump.LST"), "");
    RecordingCanvas canvas;
    PrintSchedule(wf.folder(), kDate, SimoSettings{}, true, canvas);
    EXPECT_EQ(canvas.documents(), 0);
    EXPECT_TRUE(canvas.log().empty());
}

TEST(PrintSchedule, ReadsTheFileAsItStands) {
    // whatever stands in SimoDump.LST is printed, however it is spelled and however its lines end
    test::TempWorkingFolder wf;
    // The first line ends in a bare LF, the second in CR LF. The byte 0x1A ends the text, so the
    // third line is not read and two lines are expected.
    wf.write("simodump.lst", scheduleLine(0) + "\n" + scheduleLine(1) + "\r\n\x1A" + scheduleLine(2) + "\r\n");
    RecordingCanvas canvas;
    PrintSchedule(wf.folder(), kDate, SimoSettings{}, false, canvas);
    const auto pages = pagesOf(canvas);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].lines.size(), 2u);
    EXPECT_EQ(pages[0].lines[1].text, "        " + scheduleLine(1).substr(8, 32));
}

// ---- failures --------------------------------------------------------------------------------

// A printer that fails after a number of lines, as one that runs out of paper mid-job.
class FailingCanvas : public RecordingCanvas {
public:
    explicit FailingCanvas(int failAt) : failAt_(failAt) {}
    void drawText(int x, int y, std::string_view text) override {
        // Calls are counted from 1, and the throw comes before the recording, so the failing draw
        // does not appear among the sheets.
        if (++draws_ == failAt_) throw PrinterError("The printer stopped.");
        RecordingCanvas::drawText(x, y, text);
    }

private:
    int failAt_;
    int draws_ = 0;
};

// The 40 lines fit on one page, so the tenth draw fails in the middle of a sheet with the document
// open. The exception must reach the caller, and the document must be aborted on the way, without
// an "end" at any point.
TEST(PrintSchedule, FailureAfterBeginAbortsTheDocument) {
    test::TempWorkingFolder wf;
    WriteScheduleFile(wf.folder(), scheduleLines(40));
    FailingCanvas canvas(10);
    EXPECT_THROW(PrintSchedule(wf.folder(), kDate, SimoSettings{}, false, canvas), PrinterError);
    EXPECT_FALSE(canvas.inDocument());
    EXPECT_EQ(canvas.log().back(), "abort");
    EXPECT_EQ(std::count(canvas.log().begin(), canvas.log().end(), "end"), 0);
}

TEST(PrintSchedule, CancelStopsBeforeTheNextSheetAndWithdrawsTheDocument) {
    test::TempWorkingFolder wf;
    WriteScheduleFile(wf.folder(), scheduleLines(129));
    // The 129 lines make five sheets. A stop at 2 leaves three of them undrawn; a stop at 5 comes
    // with the last sheet, and even then the document must be aborted, not ended. The sheet being
    // reported has already been started, so the record holds stopAt sheets.
    for (int stopAt : {2, 5}) {
        RecordingCanvas canvas;
        SheetLog progress(stopAt);
        EXPECT_THROW(PrintSchedule(wf.folder(), kDate, SimoSettings{}, false, canvas, &progress), PrintCancelled);
        EXPECT_EQ(canvas.sheets().size(), static_cast<std::size_t>(stopAt));
        EXPECT_EQ(canvas.log().back(), "abort");
        EXPECT_EQ(std::count(canvas.log().begin(), canvas.log().end(), "end"), 0);
    }
}

// A failure to begin must reach the caller as a PrinterError, with no document counted as begun.
TEST(PrintSchedule, RefusedDocumentIsReported) {
    test::TempWorkingFolder wf;
    WriteScheduleFile(wf.folder(), scheduleLines(3));
    RecordingCanvas canvas;
    canvas.failOnBegin(true);
    EXPECT_THROW(PrintSchedule(wf.folder(), kDate, SimoSettings{}, false, canvas), PrinterError);
    EXPECT_EQ(canvas.documents(), 0);
}

// The file has to be read before the canvas is touched; the empty log shows that not even a begin
// was tried.
TEST(PrintSchedule, MissingScheduleFileBeginsNoDocument) {
    test::TempWorkingFolder wf;
    RecordingCanvas canvas;
    EXPECT_THROW(PrintSchedule(wf.folder(), kDate, SimoSettings{}, false, canvas), IoError);
    EXPECT_TRUE(canvas.log().empty());
}

TEST(WriteScheduleFile, MissingFolderThrows) {
    // Two folder levels are missing here, so the file cannot be created directly.
    const WorkingFolder missing(std::filesystem::temp_directory_path() / "morvanta-no-such-folder" / "x");
    EXPECT_THROW(WriteScheduleFile(missing, {"a"}), IoError);
}

}  // namespace
}  // namespace morvanta
