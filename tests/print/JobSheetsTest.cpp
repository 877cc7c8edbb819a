// SPDX-License-Identifier: MIT
// A job laid out once and drawn a sheet at a time: for every output mode and paper, the sheets
// counted are the sheets the whole run draws, and each sheet drawn alone is that sheet of the
// run, line for line, in the same fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/Backends.h"
#include "print/JobSheets.h"
#include "print/OutputModes.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::RecordingCanvas;

// A print file of some 400 KB, so pages lie across the reader's blocks: reports whose pages
// are of one line to four groups, blank pages, page breaks by 0x02 (the system printer's) and
// form feeds, and a last page without a break after it.
std::string printFile() {
    std::string text;
    for (int report = 0; report < 60; ++report) {
        text += "\x0C@A" + std::to_string(report) + "Aqu  Morvanta\r\n";
        const int pages = 1 + report % 4;
        for (int p = 0; p < pages; ++p) {
            const int lines = (report * 37 + p * 101) % 470 + 1;
            for (int l = 0; l < lines; ++l)
                text += l % 11 == 10 ? "\r\n"
                                     : "r" + std::to_string(report) + " p" + std::to_string(p) + " line " +
                                           std::to_string(l) + " \xB3 8\xABt\r\n";
            text += report % 5 == 2 && p == 0 ? "\x02" : "\x0C";
        }
        if (report % 9 == 4) text += "\x0C\r\n   \r\n\x0C";
    }
    return text + "the end\r\n";
}

// What the run draws on the sheet, with the fonts in force, as comparable text.
std::vector<std::string> drawsOf(const RecordingCanvas::Sheet& sheet) {
    std::vector<std::string> out;
    for (const auto& d : sheet.draws)
        out.push_back(std::to_string(d.x) + "," + std::to_string(d.y) + (d.onBaseline ? " base " : " top ") + d.font +
                      "/" + std::to_string(d.pointSize) + ":" + d.text);
    return out;
}

struct Case {
    const char* name;
    int mode;
    bool legal;
    bool duplex;
    bool own;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SheetAtATime : public ::testing::TestWithParam<Case> {};

TEST_P(SheetAtATime, EachSheetAloneIsThatSheetOfTheWholeRun) {
    const Case& c = GetParam();
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", printFile());

    RecordingCanvas whole;
    if (IsPclMode(c.mode)) {
        PrintRunOptions plain;
        PaintPCL(wf.folder(), "Morvanta.PRN", LayoutLetter(c.mode), c.legal, c.duplex, whole, plain);
    } else {
        PrintRunOptions plain;
        plain.ownCharacters = c.own;
        PrintWindows(wf.folder(), "Morvanta.PRN", LayoutLetter(c.mode), whole, plain);
    }
    ASSERT_GT(whole.sheets().size(), 100u);

    RecordingCanvas sizes;
    const JobSheets sheets(wf / "Morvanta.PRN", c.mode, c.legal, c.duplex, c.own, sizes);
    ASSERT_EQ(sheets.count(), static_cast<int>(whole.sheets().size()));
    for (int k = 0; k < sheets.count(); ++k) {
        RecordingCanvas one;
        sheets.paint(k, one);
        ASSERT_EQ(one.documents(), 1) << "sheet " << k;
        ASSERT_EQ(one.sheets().size(), 1u) << "sheet " << k;
        ASSERT_FALSE(one.inDocument()) << "sheet " << k;
        EXPECT_EQ(one.orientation(), whole.orientation());
        ASSERT_EQ(drawsOf(one.sheets()[0]), drawsOf(whole.sheets()[static_cast<std::size_t>(k)])) << "sheet " << k;
    }
    EXPECT_THROW(sheets.paint(sheets.count(), sizes), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SheetAtATime,
    ::testing::Values(Case{"WinPortrait9", 0, false, false, false}, Case{"WinReserved", 1, false, false, false},
                      Case{"WinPortrait7OwnCharacters", 2, false, false, true},
                      Case{"WinLandscape", 3, false, false, false}, Case{"PclPortrait10Duplex", 4, false, true, false},
                      Case{"PclReservedLegal", 5, true, false, false}, Case{"PclPortrait6", 6, false, false, false},
                      Case{"PclLandscapeLegal", 7, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sheets are drawn from the print file itself: once it is gone, drawing one is an error.
TEST(SheetAtATime, AMissingPrintFileIsAnError) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", printFile());
    RecordingCanvas sizes;
    const JobSheets sheets(wf / "Morvanta.PRN", 6, false, false, false, sizes);
    std::filesystem::remove(wf / "Morvanta.PRN");
    RecordingCanvas one;
    EXPECT_ANY_THROW(sheets.paint(0, one));
}

}  // namespace
}  // namespace morvanta
