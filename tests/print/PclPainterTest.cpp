// SPDX-License-Identifier: MIT
// The PCL layout drawn on a canvas against the PCL stream of the same print file: the same
// sheets, and on each the same lines at the same positions, for every letter and paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "print/Backends.h"
#include "tests/support/PclParse.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;
using test::RecordingCanvas;

// Pages long and short, blocks and blank lines, report bytes from 0x80 up, control bytes the
// printer prints nothing for, and a page without text: every path of the layout.
std::string fixture() {
    std::string text = "\x0C" + crlf({"\x02@AXXAqu  Morvanta", "ID line \xB3 8\xABt", "", "second block",
                                      "\x01\x02\x1F", "\xC9\xCD\xBB"});
    text += "\x0C";
    for (int n = 1; n <= 250; ++n) text += n % 7 == 0 ? "\r\n" : "line " + std::to_string(n) + "\r\n";
    text += "\x0C" + crlf({"", "   ", ""});
    text += "\x0C" + crlf({"last page"});
    return text;
}

struct PaintCase {
    const char* name;
    char letter;
    bool legal;
    bool duplex;
};

class PclPainting : public ::testing::TestWithParam<PaintCase> {};

TEST_P(PclPainting, DrawsTheSheetsAndLinesTheStreamPrints) {
    const PaintCase& c = GetParam();
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", fixture());
    PrintPCL(wf.folder(), "Morvanta.PRN", c.letter, c.legal, c.duplex);
    const test::PclStream stream = test::parsePcl(wf.read("Morvanta.PCL"));

    RecordingCanvas canvas(4800, 6360, 600);
    PaintPCL(wf.folder(), "Morvanta.PRN", c.letter, c.legal, c.duplex, canvas);
    EXPECT_EQ(canvas.log().back(), "end");
    EXPECT_EQ(canvas.orientation(),
              c.letter == 'G' ? PrinterCanvas::Orientation::Landscape : PrinterCanvas::Orientation::Portrait);
    EXPECT_NE(std::find(canvas.log().begin(), canvas.log().end(), c.legal ? "paper:legal" : "paper:letter"),
              canvas.log().end());
    const bool large = c.letter == 'I' || c.letter == 'J';
    EXPECT_NE(std::find(canvas.log().begin(), canvas.log().end(),
                        large ? "pitchfont:Courier New/10.00/12.00/bold" : "pitchfont:Courier New/8.50/16.67/bold"),
              canvas.log().end());

    ASSERT_EQ(canvas.sheets().size(), stream.sheets.size());
    ASSERT_EQ(CountPclSheets(wf.folder(), "Morvanta.PRN", c.letter, c.legal, c.duplex),
              static_cast<int>(stream.sheets.size()));
    // Positions from the paper's corner: the logical page's left edge and the top margin.
    const int logicalLeft = c.letter == 'G' ? 144 : 180;
    for (std::size_t s = 0; s < stream.sheets.size(); ++s) {
        std::vector<std::string> printed;
        for (const auto& line : stream.sheets[s].lines) {
            // What the printer prints of the line: nothing for its control bytes.
            std::string shown;
            for (char c : line.text)
                if (static_cast<unsigned char>(c) >= 0x20) shown += c;
            if (!shown.empty())
                printed.push_back(std::to_string((logicalLeft + line.h) * 600 / 720) + "," +
                                  std::to_string((360 + line.v) * 600 / 720) + ":" + shown);
        }
        std::vector<std::string> drawn;
        for (const auto& draw : canvas.sheets()[s].draws) {
            EXPECT_TRUE(draw.onBaseline);
            drawn.push_back(std::to_string(draw.x) + "," + std::to_string(draw.y) + ":" + draw.text);
        }
        EXPECT_EQ(drawn, printed) << "sheet " << s + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, PclPainting,
                         ::testing::Values(PaintCase{"J", 'J', false, false}, PaintCase{"I", 'I', false, false},
                                           PaintCase{"H", 'H', false, false}, PaintCase{"G", 'G', false, false},
                                           PaintCase{"JLegalDuplex", 'J', true, true},
                                           PaintCase{"HLegal", 'H', true, false},
                                           PaintCase{"GLegalDuplex", 'G', true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both calls share one canvas, so the log must be checked for emptiness before the second call
// adds to it.
TEST(PclPainting, OtherLetterDrawsNothingAndAnEmptyFileOneBlankSheet) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", "");
    RecordingCanvas canvas;
    PaintPCL(wf.folder(), "Morvanta.PRN", 'K', false, false, canvas);
    EXPECT_TRUE(canvas.log().empty());
    PaintPCL(wf.folder(), "Morvanta.PRN", 'H', false, false, canvas);
    EXPECT_EQ(canvas.documents(), 1);
    ASSERT_EQ(canvas.sheets().size(), 1u);
    EXPECT_TRUE(canvas.sheets()[0].draws.empty());
}

}  // namespace
}  // namespace morvanta
