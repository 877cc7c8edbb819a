// SPDX-License-Identifier: MIT
// The page reader over real print files: the byte rules of both variants, the line and page
// limits, the high-byte table, and buffered reading that matches a byte-at-a-time model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "platform/IoError.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using Pages = std::vector<std::vector<std::string>>;

// Every page the reader gives, read the way the back ends read: ReadPage while not at the end.
Pages pagesOf(PageReader& reader) {
    Pages pages;
    // An empty file gives no pages here, as ReadPage is not called at the end.
    while (!reader.atEnd()) {
        reader.ReadPage();
        auto& page = pages.emplace_back();
        for (int n = 1; n <= reader.PageLineCount(); ++n) {
            page.emplace_back(reader.page().line(n));
            // The page's own blank mark must agree with the text it stored. For the system printer
            // that is the text after translation, where a byte such as 0x82 has become a space.
            EXPECT_EQ(reader.page().isBlank(n), IsBlankLine(page.back())) << "line " << n;
        }
    }
    return pages;
}

Pages readPages(std::string_view bytes, PageVariant variant) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", bytes);
    PageReader reader(wf / "Morvanta.PRN", variant);
    return pagesOf(reader);
}

// The reader's rules applied one byte at a time to bytes in memory.
Pages modelPages(std::string_view bytes, PageVariant variant) {
    const bool systemPrinter = variant == PageVariant::SystemPrinter;
    std::size_t pos = 0;
    bool eol = false;
    bool eop = false;
    auto readChar = [&]() {
        auto c = static_cast<unsigned char>(bytes[pos++]);
        if (systemPrinter && c >= 0x80) c = HighCharTable[c - 0x80];
        if (!systemPrinter && std::find(PclControlBytes.begin(), PclControlBytes.end(), c) != PclControlBytes.end())
            c = ' ';
        eop = c == 0x0C || (systemPrinter && c == 0x02);
        eol = c == 0x0D || eop;
        return c;
    };
    auto readLine = [&]() {
        std::string line;
        do {
            if (pos == bytes.size()) return line;
            const unsigned char c = readChar();
            if (!eol && c != 0x0A && line.size() < 80) line.push_back(static_cast<char>(c));
        } while (!eol);
        return line;
    };
    Pages pages;
    while (pos < bytes.size()) {
        auto& page = pages.emplace_back();
        do {
            if (pos == bytes.size()) break;
            std::string line = readLine();
            if (!eop && page.size() < 480) page.push_back(line);
        } while (!eop);
    }
    return pages;
}

// `windows` is what the SystemPrinter variant must give and `pcl` what the Pcl variant must give
// for the same bytes.
struct ByteCase {
    const char* name;
    std::string bytes;
    Pages windows;
    Pages pcl;
};

class PageReaderBytes : public ::testing::TestWithParam<ByteCase> {};

TEST_P(PageReaderBytes, BothVariants) {
    const auto& c = GetParam();
    EXPECT_EQ(readPages(c.bytes, PageVariant::SystemPrinter), c.windows);
    EXPECT_EQ(readPages(c.bytes, PageVariant::Pcl), c.pcl);
}

// The longest line that is kept: LongLineCutAt80 feeds 100 bytes, and the last 20 vanish.
const std::string k80(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, PageReaderBytes,
    ::testing::Values(ByteCase{"Empty", "", {}, {}},
                      ByteCase{"FinalLfIsALineOfItsOwn", "A\r\nB\r\n", {{"A", "B", ""}}, {{"A", "B", ""}}},
                      ByteCase{"LastLineWithoutEnd", "A\r\nB", {{"A", "B"}}, {{"A", "B"}}},
                      ByteCase{
                          "FormFeedAloneOnALine", "A\r\n\x0C\r\nB\r\n", {{"A"}, {"", "B", ""}}, {{"A"}, {"", "B", ""}}},
                      ByteCase{"TextBeforeBreakDropped",
                               "AB\x0C"
                               "CD\r\n",
                               {{}, {"CD", ""}},
                               {{}, {"CD", ""}}},
                      ByteCase{"LfNeverPartOfALine", "A\nB\r", {{"AB"}}, {{"AB"}}},
                      ByteCase{"BreakAfterLfEndsThatLine", "A\r\n\x0C", {{"A"}}, {{"A"}}},
                      ByteCase{"LongLineCutAt80", std::string(100, 'x') + "\r\nB", {{k80, "B"}}, {{k80, "B"}}},
                      ByteCase{"ByteTwoBreaksOnlyForThePrinter",
                               "AB\x02"
                               "CD\r\n",
                               {{}, {"CD", ""}},
                               {{"AB\x02"
                                 "CD",
                                 ""}}},
                      ByteCase{"HighBytes", "\xB3\xC4\xDB\x82", {{"|-* "}}, {{"\xB3\xC4\xDB\x82"}}},
                      // The printer's control codes are report text the PCL stream prints as spaces.
                      ByteCase{"ControlBytes",
                               "\x1B"
                               "E\t1\x08\x0E\x0F\x01\x1A\r\n",
                               {{"\x1B"
                                 "E\t1\x08\x0E\x0F\x01\x1A",
                                 ""}},
                               {{" E 1   \x01\x1A", ""}}}),
    [](const auto& info) { return info.param.name; });

TEST(PageReader, EmptyFileGivesAnEmptyPage) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", "");
    PageReader reader(wf / "Morvanta.PRN", PageVariant::Pcl);
    EXPECT_TRUE(reader.atEnd());
    reader.ReadPage();
    EXPECT_EQ(reader.PageLineCount(), 0);
}

TEST(PageReader, PageKeeps480LinesAndTheNextPageStartsClean) {
    std::string bytes;
    // Twenty lines more than a page keeps: L481 to L500 must be gone, and must not turn up on the
    // page after the form feed.
    for (int i = 1; i <= 500; ++i) bytes += "L" + std::to_string(i) + "\r\n";
    bytes +=
        "\x0C"
        "next\r\n";
    const Pages pages = readPages(bytes, PageVariant::Pcl);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].size(), 480u);
    EXPECT_EQ(pages[0].front(), "L1");
    EXPECT_EQ(pages[0].back(), "L480");
    EXPECT_EQ(pages[1], (std::vector<std::string>{"next", ""}));
}

// The flags tell a back end how the last page ended, and keep telling it once the file is read.
TEST(PageReader, FlagsDescribeHowTheLastPageEndedAndSurviveTheEnd) {
    const struct {
        const char* bytes;
        int lines;
        bool endOfLine, endOfPage;
    } rows[] = {
        {"a\r\x0C", 1, true, true},   // a page break: the line it ends is dropped
        {"a\r", 1, true, false},      // a line end
        {"a\r\nb", 2, false, false},  // the file ends inside a line (an LF starts one)
    };
    for (const auto& row : rows) {
        test::TempWorkingFolder wf;
        wf.write("Morvanta.PRN", row.bytes);
        PageReader reader(wf / "Morvanta.PRN", PageVariant::SystemPrinter);
        reader.ReadPage();
        EXPECT_EQ(reader.PageLineCount(), row.lines) << row.bytes;
        EXPECT_TRUE(reader.atEnd()) << row.bytes;
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(reader.EndOfLine(), row.endOfLine) << row.bytes;
            EXPECT_EQ(reader.EndOfPage(), row.endOfPage) << row.bytes;
            reader.ReadPage();
            EXPECT_EQ(reader.PageLineCount(), 0) << row.bytes;
        }
    }
}

TEST(PageReader, HighBytesBecomeTheirLookAlikes) {
    std::string low;
    std::string high;
    // The 128 high bytes are spread over two lines of 64, since a single line would be cut at 80.
    for (int b = 0x80; b < 0xC0; ++b) low.push_back(static_cast<char>(b));
    for (int b = 0xC0; b < 0x100; ++b) high.push_back(static_cast<char>(b));
    const Pages pages = readPages(low + "\r" + high + "\r", PageVariant::SystemPrinter);
    const std::string spaces(32, ' ');
    ASSERT_EQ(pages.size(), 1u);
    // The first line runs from 0x80: 46 spaces, then "<>" for 0xAE and 0xAF, then sixteen
    // characters for 0xB0 to 0xBF. In the second, 0xDB to 0xDF become "*" and 0xE0 to 0xFF spaces.
    EXPECT_EQ(pages[0], (std::vector<std::string>{spaces + std::string(14, ' ') + "<>" + "_*#||||++||+++++",
                                                  "+++|-+||++++|-++"
                                                  "+++++++++++*****" +
                                                      spaces}));
}

TEST(PageReader, MissingFileIsAnIoError) {
    test::TempWorkingFolder wf;
    // The constructor itself must throw, before any page is asked for.
    EXPECT_THROW(PageReader(wf / "Morvanta.PRN", PageVariant::Pcl), IoError);
}

// Files far larger than the read buffer, dense with line and page breaks, so that CR LF pairs,
// breaks and long lines straddle every buffer boundary.
TEST(PageReader, BufferedReadingMatchesByteModel) {
    std::mt19937 random(20240501);
    const char alphabet[] = {'\r', '\n', '\x0C', '\x02', 'a', 'b', ' ', '\xB3', '\xDB', '\x82'};
    for (int round = 0; round < 3; ++round) {
        std::string bytes;
        const std::size_t size = 150000 + static_cast<std::size_t>(round) * 70001;
        while (bytes.size() < size) {
            const unsigned pick = random() % 100;
            if (pick < 3) {  // long runs of text, spaces and high bytes, some beyond 80
                const char text[] = {'w', ' ', '\xB3', '\x82', '\xDB', '\t', '\x01'};
                for (unsigned n = random() % 130; n > 0; --n)
                    bytes.push_back(text[random() % 2 ? random() % sizeof text : 0]);
            } else if (pick < 5) {  // runs blank to the system printer's eye only
                const char blankish[] = {' ', '\x82', '\xE0', '\t'};
                for (unsigned n = random() % 40; n > 0; --n) bytes.push_back(blankish[random() % sizeof blankish]);
            } else if (pick < 10) {
                bytes += "\r\n";
            } else {
                bytes.push_back(alphabet[random() % sizeof alphabet]);
            }
        }
        for (const auto variant : {PageVariant::SystemPrinter, PageVariant::Pcl}) {
            const Pages model = modelPages(bytes, variant);
            EXPECT_EQ(readPages(bytes, variant), model) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace morvanta
