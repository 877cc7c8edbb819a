// SPDX-License-Identifier: MIT
// The system printer back end on a recording canvas: geometry of a 600-dpi page, line steps,
// group counts and sheets per layout, the legal-size shift, fonts, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "platform/PrinterError.h"
#include "print/Backends.h"
#include "print/PageGeometry.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::RecordingCanvas;

// The temporary folder lives only for this call; the recording on the canvas is all that the tests
// look at afterwards.
void printWindows(RecordingCanvas& canvas, std::string_view printFile, char letter) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", printFile);
    PrintWindows(wf.folder(), "Morvanta.PRN", letter, canvas);
}

// Puts text on odd lines and leaves even ones blank, so each "x" is a block of its own and a group
// can end at almost any line. The last line end is cut off, which makes the line ends separators.
// lines must be at least 1, since size() - 2 would wrap on an empty page.
std::string alternatingPage(int lines) {
    std::string page;
    for (int n = 1; n <= lines; ++n) page += n % 2 ? "x\r\n" : "\r\n";
    page.resize(page.size() - 2);
    return page;
}

// One solid block without blank lines, and without a line end after the last line.
std::string blockPage(int lines) {
    std::string page;
    for (int n = 1; n <= lines; ++n) page += "L" + std::to_string(n) + (n < lines ? "\r\n" : "");
    return page;
}

// Where each group starts: its first line's position and the sheet it is on.
struct GroupStart {
    int sheet;
    int x;
    bool operator==(const GroupStart&) const = default;
};

// Lets a failed comparison print sheet and position instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const GroupStart& g) { return os << "sheet " << g.sheet << " x " << g.x; }

// Any text drawn at height top counts as the start of a group. This relies on groups whose first
// line has text, which alternatingPage() provides. Sheets are numbered from 1.
std::vector<GroupStart> groupStarts(const RecordingCanvas& canvas, int top) {
    std::vector<GroupStart> starts;
    for (std::size_t s = 0; s < canvas.sheets().size(); ++s)
        for (const auto& draw : canvas.sheets()[s].draws)
            if (draw.y == top) starts.push_back({static_cast<int>(s) + 1, draw.x});
    return starts;
}

// The short side keeps 15/16 of its length, 4800 to 4500, and the long side comes out at 20/21,
// 6360 to 6057, truncated. Coordinates are scaled from a page of 5400 by 7200 units: 1230 * 4500 /
// 5400 = 1025.
TEST(SystemPrinterGeometry, SixHundredDpiLetterPage) {
    const auto g = SystemPrinterGeometry::Portrait(4800, 6360);
    EXPECT_EQ(g.PrintableWidth, 4500);
    EXPECT_EQ(g.PrintableHeight, 6057);
    EXPECT_EQ(g.ScaleX(1230), 1025);
    EXPECT_EQ(g.ScaleY(90), 75);
    EXPECT_EQ(g.ScaleX(765), 637);  // 637.5, truncated
    const auto l = SystemPrinterGeometry::Landscape(6360, 4800);
    EXPECT_EQ(l.PrintableWidth, 6057);
    EXPECT_EQ(l.PrintableHeight, 4500);
}

// A page is legal when its long side is more than 35/24, about 1.458, of its short side, whichever
// way it is turned. A4 has 1.414 and legal paper 1.647. A page of size zero must simply give
// false.
TEST(SystemPrinterGeometry, LegalPageTest) {
    EXPECT_FALSE(IsLegalPage(2400, 3500));  // exactly 35/24
    EXPECT_TRUE(IsLegalPage(2400, 3501));
    EXPECT_TRUE(IsLegalPage(3501, 2400));
    EXPECT_FALSE(IsLegalPage(5100, 6600));  // letter
    EXPECT_FALSE(IsLegalPage(4960, 7016));  // A4
    EXPECT_TRUE(IsLegalPage(5100, 8400));   // legal
    EXPECT_FALSE(IsLegalPage(0, 0));
}

TEST(SystemPrinterBackend, SmallPortraitOnASixHundredDpiPage) {
    RecordingCanvas canvas(4800, 6360);
    printWindows(canvas, blockPage(100) + "\r\n\x0C" + blockPage(30), 'H');
    ASSERT_EQ(canvas.sheets().size(), 2u);
    const auto& first = canvas.sheets()[0].draws;
    ASSERT_EQ(first.size(), 100u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].x, 1025);
        EXPECT_EQ(first[i].y, 75 + static_cast<int>(i) * 61);  // 6057 / 100 = 60.57
        EXPECT_EQ(first[i].text, "L" + std::to_string(i + 1));
        EXPECT_EQ(first[i].font, "Courier New");
        EXPECT_EQ(first[i].pointSize, 7);
        EXPECT_TRUE(first[i].bold);
    }
    const auto& second = canvas.sheets()[1].draws;
    ASSERT_EQ(second.size(), 30u);
    EXPECT_EQ(second[1].y - second[0].y, 120);  // 201.9 would overrun the cap
    EXPECT_EQ(canvas.log().front(), "orientation:portrait");
    EXPECT_EQ(canvas.log().back(), "end");
}

TEST(SystemPrinterBackend, LinePitchRoundsHalfToEven) {
    // Printable height 225 (page height 237): a 2-line group gives 112.5 -> 112, a 6-line
    // group 37.5 -> 38.
    RecordingCanvas canvas(4800, 237);
    // The literal is split after the form feed because a hex escape takes every hex digit that
    // follows: "\x0C1" would be a single escape.
    printWindows(canvas,
                 "a\r\nb\r\n\x0C"
                 "1\r\n2\r\n3\r\n4\r\n5\r\n6",
                 'J');
    ASSERT_EQ(canvas.sheets().size(), 2u);
    EXPECT_EQ(canvas.sheets()[0].draws[1].y - canvas.sheets()[0].draws[0].y, 112);
    EXPECT_EQ(canvas.sheets()[1].draws[1].y - canvas.sheets()[1].draws[0].y, 38);
}

struct LayoutCase {
    const char* name;
    char letter;
    int lines;
    std::vector<GroupStart> groups;
};

class SystemPrinterLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SystemPrinterLayouts, GroupsAndSheets) {
    const auto& c = GetParam();
    RecordingCanvas canvas(4800, 6360);
    printWindows(canvas, alternatingPage(c.lines), c.letter);
    // The first line is at 75 in both orientations: 90 * 6057 / 7200 = 75.7 truncated in portrait,
    // and 90 * 4500 / 5400 = 75 in landscape.
    EXPECT_EQ(groupStarts(canvas, 75), c.groups);
    // The last group's sheet must be the last sheet, so no blank one may follow it.
    EXPECT_EQ(canvas.sheets().size(), static_cast<std::size_t>(c.groups.back().sheet));
}

// Portrait x: 1025 (7 pt) and ScaleX(765) = 637 (9 pt); landscape on 6057 x 4500: 151 and 3407.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, SystemPrinterLayouts,
    ::testing::Values(LayoutCase{"H120", 'H', 120, {{1, 1025}}}, LayoutCase{"H121", 'H', 121, {{1, 1025}, {2, 1025}}},
                      LayoutCase{"H241", 'H', 241, {{1, 1025}, {2, 1025}, {3, 1025}}},
                      LayoutCase{"H480", 'H', 480, {{1, 1025}, {2, 1025}, {3, 1025}, {4, 1025}}},
                      LayoutCase{"J90", 'J', 90, {{1, 637}}}, LayoutCase{"J91", 'J', 91, {{1, 637}, {2, 637}}},
                      LayoutCase{"I400CutToFour", 'I', 400, {{1, 637}, {2, 637}, {3, 637}, {4, 637}}},
                      LayoutCase{"G90", 'G', 90, {{1, 151}}}, LayoutCase{"G91", 'G', 91, {{1, 151}, {1, 3407}}},
                      LayoutCase{"G181ThreeGroups", 'G', 181, {{1, 151}, {1, 3407}, {2, 151}}},
                      LayoutCase{"G271", 'G', 271, {{1, 151}, {1, 3407}, {2, 151}, {2, 3407}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemPrinterBackend, ModeOnePrintsLikeModeZero) {
    RecordingCanvas i;
    RecordingCanvas j;
    const std::string text = alternatingPage(300) + "\r\n\x0C" + blockPage(20);
    printWindows(i, text, 'I');
    printWindows(j, text, 'J');
    // Comparing the full logs covers fonts, positions and page changes in one step.
    EXPECT_EQ(i.log(), j.log());
    EXPECT_NE(std::find(j.log().begin(), j.log().end(), "font:Courier New/9/bold"), j.log().end());
}

TEST(SystemPrinterBackend, LandscapeMovesRightOnLegalPaperAndPortraitDoesNot) {
    // 600 dpi: letter 5100 x 6600, legal 5100 x 8400 (portrait sizes).
    RecordingCanvas letter(5100, 6600);
    RecordingCanvas legal(5100, 8400);
    printWindows(letter, alternatingPage(100), 'G');
    printWindows(legal, alternatingPage(100), 'G');
    // Landscape 6600 x 5100: x = 6285 / 7200 x {180, 4050}; 8400 x 5100: 8000 / 7200 x {540, 4410}.
    const int top = static_cast<int>(5100 * 15 / 16 / 5400.0 * 90);
    // Here top is 79: 5100 * 15 / 16 truncates to 4781, and 4781 / 5400 * 90 is 79.7. On legal
    // paper both columns move right by 360 units before scaling, so the first goes from 180 to
    // 540, which is 540 * 8000 / 7200 = 600.
    EXPECT_EQ(groupStarts(letter, top), (std::vector<GroupStart>{{1, 157}, {1, 3535}}));
    EXPECT_EQ(groupStarts(legal, top), (std::vector<GroupStart>{{1, 600}, {1, 4900}}));

    RecordingCanvas portraitLetter(5100, 6600);
    RecordingCanvas portraitLegal(5100, 8400);
    printWindows(portraitLetter, blockPage(5), 'H');
    printWindows(portraitLegal, blockPage(5), 'H');
    EXPECT_EQ(portraitLetter.sheets()[0].draws[0].x, portraitLegal.sheets()[0].draws[0].x);
}

TEST(SystemPrinterBackend, SeparatorIsOneEmptyLine) {
    RecordingCanvas canvas(4800, 6360);
    printWindows(canvas, "A\r\n\r\n\r\n  \r\nB\r\nC", 'H');  // a group 4 lines high: step 120
    const auto& draws = canvas.sheets()[0].draws;
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].y, 75);
    EXPECT_EQ(draws[1].y, 75 + 2 * 120);
    EXPECT_EQ(draws[2].y, 75 + 3 * 120);
}

TEST(SystemPrinterBackend, HighBytesDrawAsLookAlikes) {
    RecordingCanvas canvas;
    printWindows(canvas, "\xC9\xCD\xBB \x82t\xE9\r\n", 'H');
    ASSERT_EQ(canvas.sheets()[0].draws.size(), 1u);
    // Box-drawing bytes become plain + and - signs, while 0x82 and 0xE9 become spaces. Each byte
    // yields one character, so columns stay aligned.
    EXPECT_EQ(canvas.sheets()[0].draws[0].text, "+-+  t ");
}

// Pages without text start no sheet, neither first (a report's marker page), in the middle, nor
// last; a page of one line is not printed at all, a page of two lines is.
TEST(SystemPrinterBackend, OnlyPagesWithTextTakeASheet) {
    RecordingCanvas canvas;
    // The literals are split after each form feed; before "four" this is required, because f is a
    // hex digit and would join the escape.
    printWindows(canvas,
                 "\x0C"
                 "one\r\n\x0C"
                 "\r\n \r\n\x0C"
                 "two\r\nthree\r\n\x0C"
                 "four\r\nfive\r\n\x0C"
                 "\r\n\r\n",
                 'J');
    // newPage appears only between two pages that print, so a new sheet is not started until there
    // is text for it. The step of 120 from 75 to 195 is the cap for short groups.
    EXPECT_EQ(canvas.log(), (std::vector<std::string>{"orientation:portrait", "begin", "font:Courier New/9/bold",
                                                      "text:637,75:two", "text:637,195:three", "newPage",
                                                      "text:637,75:four", "text:637,195:five", "end"}));
}

TEST(SystemPrinterBackend, EmptyPrintFileDrawsNothing) {
    RecordingCanvas canvas;
    printWindows(canvas, "", 'G');
    // The document is still begun and ended, and the font is set, but no text or page call comes
    // between.
    EXPECT_EQ(canvas.log(),
              (std::vector<std::string>{"orientation:landscape", "begin", "font:Courier New/7/bold", "end"}));
}

TEST(SystemPrinterBackend, OtherLetterTouchesNothing) {
    RecordingCanvas canvas;
    printWindows(canvas, "text", 'K');
    EXPECT_TRUE(canvas.log().empty());
}

// The print file has to be opened before the document is begun, so a failure to open it leaves
// nothing at the printer to withdraw.
TEST(SystemPrinterBackend, MissingPrintFileBeginsNoDocument) {
    test::TempWorkingFolder wf;
    RecordingCanvas canvas;
    EXPECT_THROW(PrintWindows(wf.folder(), "Morvanta.PRN", 'H', canvas), IoError);
    EXPECT_EQ(canvas.documents(), 0);
}

// The counterpart of a file that cannot be opened: here the failure comes after the document was
// begun, so it must be aborted before the exception leaves. The test depends on the Linux /proc
// file system.
TEST(SystemPrinterBackend, ReadFailureAbortsTheBegunDocument) {
    // A regular file that opens, but whose every read fails: a process's own memory file, read
    // from address 0.
    const WorkingFolder proc("/proc/self");
    RecordingCanvas canvas;
    EXPECT_THROW(PrintWindows(proc, "mem", 'H', canvas), IoError);
    EXPECT_EQ(canvas.documents(), 1);
    EXPECT_FALSE(canvas.inDocument());
    EXPECT_EQ(canvas.log().back(), "abort");
}

// A document that the printer refused was never begun, so none may be left open.
TEST(SystemPrinterBackend, RefusedDocumentIsThePrintersError) {
    RecordingCanvas canvas;
    canvas.failOnBegin(true);
    EXPECT_THROW(printWindows(canvas, "text", 'J'), PrinterError);
    EXPECT_FALSE(canvas.inDocument());
}

TEST(PrintWindows, OwnCharactersKeepTheHighBytesLookAlikesOtherwise) {
    const std::string page = "\x0C" + std::string("\xB3\xC4\xDB\x82 8\xABt\r\nsecond\r\n");
    for (bool own : {false, true}) {
        test::TempWorkingFolder wf;
        wf.write("Morvanta.PRN", page);
        RecordingCanvas canvas;
        PrintRunOptions options;
        options.ownCharacters = own;
        PrintWindows(wf.folder(), "Morvanta.PRN", 'J', canvas, options);
        ASSERT_EQ(canvas.sheets().size(), 1u);
        ASSERT_EQ(canvas.sheets()[0].draws.size(), 2u);
        // With own characters the bytes reach the canvas unchanged. Otherwise 0xB3, 0xC4 and 0xDB
        // turn into |, - and *, and 0x82 and 0xAB into spaces.
        EXPECT_EQ(canvas.sheets()[0].draws[0].text, own ? "\xB3\xC4\xDB\x82 8\xABt" : "|-*  8 t") << own;
    }
}

}  // namespace
}  // namespace morvanta
