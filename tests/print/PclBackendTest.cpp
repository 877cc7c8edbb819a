// SPDX-License-Identifier: MIT
// The PCL back end on real files: the stream byte for byte, group counts at each letter's
// page-length thresholds, line steps, paper and duplex commands, and pages with few blocks.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "print/Backends.h"
#include "tests/support/PclParse.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::groupsOf;
using test::parsePcl;

// Runs one print file through the back end in a fresh folder and returns the PCL file, which takes
// the print file's name with the extension PCL. The letter picks the layout; errors from PrintPCL
// pass through to the caller.
std::string pclOf(std::string_view printFile, char letter, bool legal = false, bool duplex = false) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", printFile);
    PrintPCL(wf.folder(), "Morvanta.PRN", letter, legal, duplex);
    return wf.read("Morvanta.PCL");
}

// A page of `lines` lines: "x" on the odd ones, blank on the even ones, so every other line is
// a block of its own and the page divides as finely as its group count asks.
std::string alternatingPage(int lines) {
    std::string page;
    // For three lines this builds x, an empty line and x. An even count ends in an empty line,
    // which still counts towards the page length. The count must be at least 1, or the resize
    // below would wrap around.
    for (int n = 1; n <= lines; ++n) page += n % 2 ? "x\r\n" : "\r\n";
    page.resize(page.size() - 2);  // no line end after the last line: no extra empty line
    return page;
}

// One block of `lines` non-blank lines.
std::string blockPage(int lines) {
    std::string page;
    // The number in each line lets a test check its place as well as its position, and leaving out
    // the last line end keeps the page at exactly the asked number of lines.
    for (int n = 1; n <= lines; ++n) page += "L" + std::to_string(n) + (n < lines ? "\r\n" : "");
    return page;
}

// The page ABC, blank, DE in layout J. The lines stand at 90, 210 and 330, a step of 120, all at
// column 540, and the blank one is kept as a cursor command without text. The escape byte and the
// E after it are separate literals because E is a hexadecimal digit and would be read as part of
// the escape.
const std::string kWorkedExample =
    "\x1B"
    "E"
    "\x1B&l0O"
    "\x1B(s0p12.00h10.00v0s2b0T"
    "\x1B(10U"
    "\x1B&a090v0540H"
    "ABC"
    "\x1B&a0210v0540H"
    "\x1B&a0330v0540H"
    "DE"
    "\x0C"
    "\x1B"
    "E";

TEST(PclBackend, WorkedExampleByteForByte) { EXPECT_EQ(pclOf("ABC\r\n\r\nDE", 'J'), kWorkedExample); }

TEST(PclBackend, BlankLinesAroundBlocksGiveOneSeparatorAndNoMore) {
    // Lines of spaces or tabs count as blank. Those before the first block and after the last
    // vanish, and the three between the blocks shrink to one separator, so the output equals the
    // worked example.
    EXPECT_EQ(pclOf("\r\n  \r\nABC\r\n\r\n \t\r\n\r\nDE\r\n\r\n", 'J'), kWorkedExample);
}

TEST(PclBackend, ConsecutivePagesAreJoinedByTwoResets) {
    // Each page opens and closes with its own reset, hence the two in a row at the joint. The line
    // end before the form feed adds no line to the first page.
    EXPECT_EQ(pclOf("ABC\r\n\r\nDE\r\n\x0C"
                    "ABC\r\n\r\nDE",
                    'J'),
              kWorkedExample + kWorkedExample);
}

TEST(PclBackend, PagesWithoutTextPrintNothingAndASingleLinePrints) {
    // An empty first page (a report's marker), a page of blank lines, then one line of text.
    const std::string pcl = pclOf(
        "\x0C"
        "  \r\n\r\n\r\n\x0C"
        "only",
        'J');
    // Only the third page leaves a trace: the two before it give no form feed, no reset and no
    // setup commands.
    EXPECT_EQ(pcl,
              "\x1B"
              "E"
              "\x1B&l0O"
              "\x1B(s0p12.00h10.00v0s2b0T"
              "\x1B(10U"
              "\x1B&a090v0540H"
              "only"
              "\x0C"
              "\x1B"
              "E");
}

TEST(PclBackend, ReportBytesPassThroughUnchanged) {
    // The text mixes a control byte, bytes above 127 and an ordinary space. Any conversion of the
    // character set or filtering of control bytes would change it.
    const auto stream = parsePcl(pclOf("\xB3\x02\xDB\xC4 \x82\r\nnext", 'H'));
    ASSERT_EQ(stream.sheets.size(), 1u);
    ASSERT_EQ(stream.sheets[0].lines.size(), 2u);
    EXPECT_EQ(stream.sheets[0].lines[0].text, "\xB3\x02\xDB\xC4 \x82");
}

// A report's control codes would act on the printer: an escape that ends the job and hands the
// printer what follows, or resets it, a font switch, cursor moves. Each prints as a space; the
// stream is otherwise the one of the same text with a space there, and the lines around keep
// every byte. Codes the printer has no action for, like the marker lines' 0x02, pass as they are.
struct ControlCase {
    const char* name;
    std::string line;     // a report line holding the byte
    std::string printed;  // what the stream holds of it
};

class PclReportControls : public ::testing::TestWithParam<ControlCase> {};

TEST_P(PclReportControls, PrintAsTextAndLeaveTheRestAlone) {
    const ControlCase& c = GetParam();
    const std::string before = "\xB3 first line\r\n";
    const std::string after = "\r\nlast line\r\n\r\nnext block";
    const std::string pcl = pclOf(before + c.line + after, 'H');
    EXPECT_EQ(pcl, pclOf(before + c.printed + after, 'H'));
    const auto stream = parsePcl(pcl);
    ASSERT_EQ(stream.sheets.size(), 1u);
    ASSERT_GE(stream.sheets[0].lines.size(), 3u);
    EXPECT_EQ(stream.sheets[0].lines[1].text, c.printed);
    // The only escapes left are those of the layout's own commands: no job end, one reset at
    // each end of the page.
    EXPECT_EQ(pcl.find("\x1B%-12345X"), std::string::npos);
    std::size_t resets = 0;
    for (std::size_t at = pcl.find("\x1B"
                                   "E");
         at != std::string::npos; at = pcl.find("\x1B"
                                                "E",
                                                at + 1))
        ++resets;
    EXPECT_EQ(resets, 2u);
}

INSTANTIATE_TEST_SUITE_P(Bytes, PclReportControls,
                         ::testing::Values(ControlCase{"JobEndAndReset",
                                                       "A\x1B%-12345X@PJL ENTER LANGUAGE=PCL\x1B"
                                                       "E",
                                                       "A %-12345X@PJL ENTER LANGUAGE=PCL E"},
                                           ControlCase{"EscapeAtTheEnd", "cursor\x1B&a0H\x1B", "cursor &a0H "},
                                           ControlCase{"ShiftOutAndIn",
                                                       "\x0E"
                                                       "secondary font\x0F",
                                                       " secondary font "},
                                           ControlCase{"BackspaceAndTab", "over\x08\x08\ttab", "over   tab"},
                                           ControlCase{"CodesWithoutAction",
                                                       std::string("\x02\x01\x1A\x7F@A01Aqu\0end", 13),
                                                       std::string("\x02\x01\x1A\x7F@A01Aqu\0end", 13)}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no page to print, not even a reset is written.
TEST(PclBackend, EmptyPrintFileGivesEmptyPclFile) { EXPECT_EQ(pclOf("", 'G'), ""); }

TEST(PclBackend, MissingPrintFileOrOtherLetterLeavesThePclFileAlone) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PCL", "old");
    // The print file does not exist yet. The old PCL file must survive, so the input has to be
    // opened before the output is touched.
    EXPECT_THROW(PrintPCL(wf.folder(), "Morvanta.PRN", 'J', false, false), IoError);
    EXPECT_EQ(wf.read("Morvanta.PCL"), "old");
    wf.write("Morvanta.PRN", "text");
    // Now the print file is there, so the letter K alone is the reason for writing nothing, and it
    // is passed over without an error.
    PrintPCL(wf.folder(), "Morvanta.PRN", 'K', false, false);
    EXPECT_EQ(wf.read("Morvanta.PCL"), "old");
}

TEST(PclBackend, PrintFileIsFoundWithoutRegardToCase) {
    test::TempWorkingFolder wf;
    // On a file system that minds case the name asked for does not exist, so it has to be matched
    // against the folder's entries.
    wf.write("morvanta.prn", "ABC\r\n\r\nDE");
    PrintPCL(wf.folder(), "Morvanta.PRN", 'J', false, false);
    EXPECT_EQ(wf.read("Morvanta.PCL"), kWorkedExample);
}

// The length of a page in lines, and the number of groups that length must be divided into for the
// letter and paper.
struct ThresholdCase {
    char letter;
    bool legal;
    int lines;
    int groups;
};

class PclGroupCount : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(PclGroupCount, FollowsThePageLength) {
    const auto& c = GetParam();
    const auto stream = parsePcl(pclOf(alternatingPage(c.lines), c.letter, c.legal));
    EXPECT_EQ(static_cast<int>(groupsOf(stream).size()), c.groups);
    // Layout G puts two groups side by side on a sheet, so its sheet count is half the groups
    // rounded up: 3 groups give (3 + 1) / 2 = 2 sheets. The other letters print one group to a
    // sheet.
    const int sheets = c.letter == 'G' ? (c.groups + 1) / 2 : c.groups;
    EXPECT_EQ(static_cast<int>(stream.sheets.size()), sheets);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, PclGroupCount,
                         ::testing::Values(ThresholdCase{'H', false, 120, 1}, ThresholdCase{'H', false, 121, 2},
                                           ThresholdCase{'H', false, 240, 2}, ThresholdCase{'H', false, 241, 3},
                                           ThresholdCase{'H', false, 361, 4}, ThresholdCase{'H', false, 480, 4},
                                           ThresholdCase{'H', true, 156, 1}, ThresholdCase{'H', true, 157, 2},
                                           ThresholdCase{'I', false, 105, 1}, ThresholdCase{'I', false, 106, 2},
                                           ThresholdCase{'I', true, 135, 1}, ThresholdCase{'I', true, 136, 2},
                                           ThresholdCase{'J', false, 90, 1}, ThresholdCase{'J', false, 91, 2},
                                           ThresholdCase{'J', true, 117, 1}, ThresholdCase{'J', true, 118, 2},
                                           ThresholdCase{'G', false, 90, 1}, ThresholdCase{'G', false, 91, 2},
                                           ThresholdCase{'G', true, 90, 1}, ThresholdCase{'G', true, 91, 2},
                                           ThresholdCase{'G', false, 271, 4}, ThresholdCase{'G', true, 200, 3}),
                         [](const auto& info) {
                             // The letter, the paper and the line count together make each name
                             // unique, for example HLegal157.
                             return std::string(1, info.param.letter) + (info.param.legal ? "Legal" : "Letter") +
                                    std::to_string(info.param.lines);
                         });

// A page of one unbroken block, and the distance expected between its lines in decipoints, 720 to
// the inch.
struct PitchCase {
    const char* name;
    char letter;
    bool legal;
    int blockLines;
    int step;
};

class PclLineStep : public ::testing::TestWithParam<PitchCase> {};

TEST_P(PclLineStep, RoundsHalfToEvenAndCapsAt120) {
    const auto& c = GetParam();
    const auto stream = parsePcl(pclOf(blockPage(c.blockLines), c.letter, c.legal));
    const auto groups = groupsOf(stream);
    ASSERT_EQ(groups.size(), 1u);  // one block: one group, whatever the page length asks
    ASSERT_EQ(static_cast<int>(groups[0].size()), c.blockLines);
    for (int i = 0; i < c.blockLines; ++i) {
        // The step is rounded once and then multiplied. At 112 the third line stands at 90 + 2 x
        // 112 = 314, where rounding each position from 112.5 would give 315.
        EXPECT_EQ(groups[0][static_cast<std::size_t>(i)].v, 90 + i * c.step) << "line " << i + 1;
        EXPECT_EQ(groups[0][static_cast<std::size_t>(i)].text, "L" + std::to_string(i + 1));
    }
}

// The figures in the margin come from 7200 divided by the lines of the block, or 5400 for G: 7200
// / 64 = 112.5 and 5400 / 80 = 67.5. Legal paper multiplies by 1.3 except for G. Halves go to the
// even neighbour, so 112.5 gives 112 but 37.5 gives 38, and 58.5 gives 58 but 97.5 gives 98. The
// cap of 120 comes last: 112.5 x 1.3 is over 146 and becomes 120.
INSTANTIATE_TEST_SUITE_P(Steps, PclLineStep,
                         ::testing::Values(PitchCase{"HalfDownToEven", 'J', false, 64, 112},      // 112.5
                                           PitchCase{"HalfUpToEven", 'J', false, 192, 38},        // 37.5
                                           PitchCase{"LandscapeHalfUp", 'G', false, 80, 68},      // 67.5
                                           PitchCase{"LegalFactorHalfUp", 'J', true, 96, 98},     // 75 x 1.3
                                           PitchCase{"LegalFactorHalfDown", 'J', true, 160, 58},  // 45 x 1.3
                                           PitchCase{"LegalFactorCapped", 'H', true, 64, 120},    // 146
                                           PitchCase{"ShortGroupCapped", 'I', false, 30, 120},    // 240
                                           PitchCase{"LandscapeIgnoresLegal", 'G', true, 80, 68},
                                           PitchCase{"FullPageOneBlock", 'H', false, 480, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// The columns are the horizontal positions of the groups in printing order, one entry for each
// group, so their number checks the group count too.
struct PageSetupCase {
    const char* name;
    char letter;
    bool legal;
    bool duplex;
    std::string setup;  // the commands before the first line
    std::vector<int> columns;
};

class PclPageSetup : public ::testing::TestWithParam<PageSetupCase> {};

TEST_P(PclPageSetup, CommandsAndColumns) {
    const auto& c = GetParam();
    // 400 lines are enough for four groups in each case but legal H, where 156 lines fit a group
    // and three suffice.
    const std::string pcl = pclOf(alternatingPage(400), c.letter, c.legal, c.duplex);
    EXPECT_EQ(pcl.substr(0, c.setup.size()), c.setup);
    // The first cursor command has to start right where the expected setup ends, so an extra
    // command between the two fails the test although the prefix matches.
    EXPECT_EQ(pcl.find("\x1B&a", 0), c.setup.size());
    std::vector<int> columns;
    for (const auto& group : groupsOf(parsePcl(pcl))) columns.push_back(group.front().h);
    EXPECT_EQ(columns, c.columns);
    if (c.letter == 'G') {
        // Landscape ignores the duplex request: both G cases ask for it, and the command must not
        // appear anywhere in the stream.
        EXPECT_EQ(pcl.find("\x1B&l1S"), std::string::npos);
    }
}

const std::string kSmallFont = "\x1B(s0p16.67h8.50v0s2b0T\x1B(10U";
const std::string kLargeFont = "\x1B(s0p12.00h10.00v0s2b0T\x1B(10U";

// The setup order is reset, orientation, duplex, paper, font. Letter paper has no command of its
// own; only legal adds one. Portrait groups each have their own sheet and share one column, while
// the landscape ones alternate between a left and a right column, which lie at other places on
// legal paper.
INSTANTIATE_TEST_SUITE_P(Letters, PclPageSetup,
                         ::testing::Values(PageSetupCase{"H",
                                                         'H',
                                                         false,
                                                         false,
                                                         "\x1B"
                                                         "E\x1B&l0O" +
                                                             kSmallFont,
                                                         {1080, 1080, 1080, 1080}},
                                           PageSetupCase{"HLegalDuplex",
                                                         'H',
                                                         true,
                                                         true,
                                                         "\x1B"
                                                         "E\x1B&l0O\x1B&l1S\x1B&l3A" +
                                                             kSmallFont,
                                                         {1080, 1080, 1080}},
                                           PageSetupCase{"IDuplex",
                                                         'I',
                                                         false,
                                                         true,
                                                         "\x1B"
                                                         "E\x1B&l0O\x1B&l1S" +
                                                             kLargeFont,
                                                         {540, 540, 540, 540}},
                                           PageSetupCase{"JLegal",
                                                         'J',
                                                         true,
                                                         false,
                                                         "\x1B"
                                                         "E\x1B&l0O\x1B&l3A" +
                                                             kLargeFont,
                                                         {540, 540, 540, 540}},
                                           PageSetupCase{"GDuplex",
                                                         'G',
                                                         false,
                                                         true,
                                                         "\x1B"
                                                         "E\x1B&l1O" +
                                                             kSmallFont,
                                                         {180, 4050, 180, 4050}},
                                           PageSetupCase{"GLegalDuplex",
                                                         'G',
                                                         true,
                                                         true,
                                                         "\x1B"
                                                         "E\x1B&l1O\x1B&l3A" +
                                                             kSmallFont,
                                                         {720, 5670, 720, 5670}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PclBackend, LandscapeThreeGroupsMakeTwoSheets) {
    // At 90 lines a group, 200 lines ask for three groups: two fill the first sheet and the third
    // stands alone on the second.
    const auto stream = parsePcl(pclOf(alternatingPage(200), 'G'));
    ASSERT_EQ(stream.sheets.size(), 2u);
    // Every group starts at vertical position 90, so the lines found there give one column for
    // each group on the sheet.
    auto columns = [](const test::PclSheet& sheet) {
        std::vector<int> h;
        for (const auto& line : sheet.lines)
            if (line.v == 90) h.push_back(line.h);
        return h;
    };
    EXPECT_EQ(columns(stream.sheets[0]), (std::vector<int>{180, 4050}));
    EXPECT_EQ(columns(stream.sheets[1]), (std::vector<int>{180}));
    // The last sheet is only half filled and is still closed with a reset.
    EXPECT_EQ(stream.commands.back(),
              "\x1B"
              "E");
}

// A page beyond 31 blocks with one block beyond 127 lines: every text line comes out once, in
// order, and a separator stands only between blocks of one group.
TEST(PclBackend, EveryLineOfALargePageIsPrinted) {
    std::string page;
    std::vector<std::string> expected;
    for (int b = 1; b <= 60; ++b) {
        // Block 20 has 140 lines and the other 59 have 3 each, 317 lines of text in all.
        const int size = b == 20 ? 140 : 3;
        for (int i = 1; i <= size; ++i) {
            expected.push_back("b" + std::to_string(b) + "l" + std::to_string(i));
            page += expected.back() + "\r\n";
        }
        page += "\r\n";
    }
    for (char letter : {'G', 'H', 'I', 'J'}) {
        const auto groups = groupsOf(parsePcl(pclOf(page, letter)));
        // With its 60 blank lines the page is 377 lines long, more than three groups of 120, so
        // even H, which takes the most lines to a group, needs four.
        ASSERT_EQ(groups.size(), 4u);
        std::vector<std::string> printed;
        for (const auto& group : groups) {
            // The blank line between two blocks is dropped where a group ends, so no group may
            // close with a separator.
            EXPECT_FALSE(group.back().text.empty());
            for (const auto& line : group)
                if (!line.text.empty()) printed.push_back(line.text);
        }
        EXPECT_EQ(printed, expected) << letter;
    }
}

// A job of megabytes, which several workers turn into PCL piece by piece, with pages far longer
// than a piece among short ones: the file is exactly its pages' streams one after another, so no
// byte is lost, doubled or reordered where one piece or one write ends and the next begins.
TEST(PclBackend, ALongJobIsItsPagesOneAfterAnother) {
    std::vector<std::string> pages;
    for (int p = 0; p < 300; ++p) {
        std::string page;
        // Every tenth page has 2500 lines of up to 99 bytes, some 200 KB: past the 480 lines a page
        // keeps, and past any piece of the file.
        const int lines = p % 10 == 3 ? 2500 : 40 + p % 57;
        // Every ninth line is blank, so the pages have blocks to divide, and the page number in
        // the text shows a line that landed in another page's stream.
        for (int n = 1; n <= lines; ++n)
            page += n % 9 == 0 ? "\r\n"
                               : "p" + std::to_string(p) + " line " +
                                     std::string(static_cast<std::size_t>(n % 90), '-') + "\r\n";
        pages.push_back(page);
    }
    std::string job;
    std::string expected;
    for (const auto& page : pages) {
        job += page + "\x0C";
        // The expected stream is built from jobs of a single page, which are small, and is then
        // compared with the one large job.
        expected += pclOf(page, 'H');
    }
    // Guards the test itself: if the pages were made shorter, the job might no longer be large
    // enough to be cut into pieces.
    ASSERT_GT(job.size(), std::size_t{4} << 20);
    // Compared inside EXPECT_TRUE so that a difference does not print megabytes of PCL.
    EXPECT_TRUE(pclOf(job, 'H') == expected);
}

// Megabytes of pages that print nothing make no PCL at all, piece after piece, before the one
// page that prints.
TEST(PclBackend, PiecesOfBlankPagesGoByWithoutPcl) {
    std::string job;
    // Each page is 5 bytes, two spaces, a line end and a form feed, so the blank part comes to
    // 2000000 bytes.
    for (int p = 0; p < 400000; ++p) job += "  \r\n\x0C";
    EXPECT_EQ(pclOf(job + "last", 'H'), pclOf("last", 'H'));
}

// A job whose PCL does not fit on the disk, small enough for the calling thread alone and large
// enough for the workers: the write that finds the disk full stops the job, it reports the
// error, and no PCL file is left beside the print file.
TEST(PclBackend, AFullDiskStopsTheJobAndLeavesNoPclFile) {
    for (const int pages : {30, 1000}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        std::string job;
        for (int p = 0; p < pages; ++p) {
            for (int n = 1; n <= 60; ++n)
                job += "page " + std::to_string(p) + " line " + std::to_string(n) + "  WIN PLACE SHOW\r\n";
            job += "\x0C";
        }
        test::TempWorkingFolder wf;
        const std::string disk = wf.root().string();
        // The disk holds the job and 64 KiB more. PCL adds a cursor command to each line, so even
        // the 30 pages, 1800 lines, come to some 80 KB and cannot fit.
        const std::string size = "size=" + std::to_string(job.size() + (64 << 10));
        // Mounting needs privileges an ordinary test run lacks, so a refusal skips the test and
        // does not fail it.
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, size.c_str()) != 0)
            GTEST_SKIP() << "mounting a memory file system is not permitted here: " << std::strerror(errno);
        // Declared after the working folder and so destroyed before it, on every way out of the
        // round: the disk is unmounted first, and the folder then cleans up its own directory.
        // MNT_DETACH lets the unmount go through even if something on the disk is still in use.
        struct Unmount {
            std::string at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{disk};
        wf.write("Morvanta.PRN", job);
        EXPECT_THROW(PrintPCL(wf.folder(), "Morvanta.PRN", 'H', false, false), IoError);
        EXPECT_FALSE(wf.exists("Morvanta.PCL"));
        // The print file has to come through the failure whole, so the job can be printed again.
        EXPECT_EQ(wf.read("Morvanta.PRN"), job);
    }
}

}  // namespace
}  // namespace morvanta
