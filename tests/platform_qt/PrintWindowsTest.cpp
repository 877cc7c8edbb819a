// SPDX-License-Identifier: MIT
// A print file of several pages through the system printer back end, the Qt printer canvas
// and a real CUPS queue: the PDF the queue receives has every group where the layout puts it.
#include <cstdio>
#include <map>

#include <QPrinter>
#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/qt/QtPrinterCanvas.h"
#include "print/Backends.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Page 1: seven blocks of 20 lines with a blank line between (146 lines, two groups in every
// layout); page 2: two blocks of 15 (one group). Each line is one word naming its place.
constexpr int kPages = 2;
constexpr int kBlocks[kPages] = {7, 2};
constexpr int kBlockLines[kPages] = {20, 15};

std::string word(int page, int block, int line) {
    return "P" + std::to_string(page) + "B" + std::to_string(block) + "L" + std::to_string(line);
}

std::string printFile() {
    std::string text;
    for (int p = 1; p <= kPages; ++p) {
        if (p > 1) text += "\f";
        for (int b = 1; b <= kBlocks[p - 1]; ++b) {
            if (b > 1) text += "\r\n";
            for (int l = 1; l <= kBlockLines[p - 1]; ++l) text += word(p, b, l) + "\r\n";
        }
    }
    return text;
}

// Where a group landed: its sheet, and whether it stands in the left or the right half.
struct Slot {
    int sheet;
    bool right;
    bool operator==(const Slot&) const = default;
    bool operator<(const Slot& o) const { return sheet != o.sheet ? sheet < o.sheet : right < o.right; }
};

std::ostream& operator<<(std::ostream& os, const Slot& s) {
    return os << "sheet " << s.sheet << (s.right ? " right" : " left");
}

struct LayoutCase {
    const char* name;
    char letter;
    int sheets;
    std::vector<Slot> page1;  ///< the two groups of page 1
    Slot page2;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PrintWindowsPdf : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintWindowsPdf, GroupsLandOnTheirSheets) {
    const LayoutCase& c = GetParam();
    const std::string queue = test::uniqueQueue("Win");
    const auto out = test::sharedCups().addRawQueue(queue);
    test::TempWorkingFolder folder;
    folder.write("Morvanta.PRN", printFile());

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromStdString(queue));
    QtPrinterCanvas canvas(printer);
    PrintWindows(folder.folder(), "Morvanta.PRN", c.letter, canvas);

    const auto jobs = test::PrivateCups::waitForJobs(out, 1);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(test::pdfPageCount(jobs[0]), c.sheets);

    // The left edge of each sheet's text: the left groups start there.
    std::map<int, double> leftEdge;
    const auto words = test::pdfWords(jobs[0]);
    for (const auto& w : words) {
        auto [l, inserted] = leftEdge.emplace(w.page, w.xMin);
        if (!inserted) l->second = std::min(l->second, w.xMin);
    }

    std::map<std::string, Slot> found;
    for (const auto& w : words) {
        int p = 0, b = 0, l = 0;
        ASSERT_TRUE(std::sscanf(w.text.c_str(), "P%dB%dL%d", &p, &b, &l) == 3 && word(p, b, l) == w.text)
            << "unexpected text " << w.text;
        ASSERT_EQ(found.count(w.text), 0u) << w.text << " printed twice";
        const bool right = w.xMin > leftEdge[w.page] + 100;  // the right group starts half a sheet on
        found[w.text] = {w.page, right};
    }

    // Every line once; a block never split; page 1 in its two slots in order, page 2 in one.
    std::vector<Slot> page1Slots;
    for (int p = 1; p <= kPages; ++p) {
        for (int b = 1; b <= kBlocks[p - 1]; ++b) {
            const std::string first = word(p, b, 1);
            ASSERT_EQ(found.count(first), 1u) << first << " missing";
            const Slot slot = found[first];
            for (int l = 2; l <= kBlockLines[p - 1]; ++l) {
                const std::string w = word(p, b, l);
                ASSERT_EQ(found.count(w), 1u) << w << " missing";
                EXPECT_EQ(found[w], slot) << w << " is not with the rest of its block";
            }
            if (p == 1 && (page1Slots.empty() || !(page1Slots.back() == slot))) page1Slots.push_back(slot);
            if (p == 2) {
                EXPECT_EQ(slot, c.page2) << "block " << b << " of page 2";
            }
        }
    }
    EXPECT_EQ(page1Slots, c.page1);
    EXPECT_EQ(found.size(), std::size_t(7 * 20 + 2 * 15));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PrintWindowsPdf,
                         ::testing::Values(LayoutCase{"PortraitH", 'H', 3, {{1, false}, {2, false}}, {3, false}},
                                           LayoutCase{"LandscapeG", 'G', 2, {{1, false}, {1, true}}, {2, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvanta
