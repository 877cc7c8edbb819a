// SPDX-License-Identifier: MIT
// The column split: blocks found at blank lines, the most even cut into groups with its tie
// rule, pages with too few blocks, pages beyond 31 blocks or 127-line blocks, and agreement
// with a plain exhaustive search on random pages.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"

namespace morvanta {
namespace {

// A page of blocks of the given sizes, each line "x", one blank line between blocks.
void fillPage(PageBuffer& page, const std::vector<int>& sizes, int blanksBetween = 1) {
    // The buffer is cleared first, so a test can fill the same page again without old lines
    // staying in it.
    page.clear();
    for (std::size_t b = 0; b < sizes.size(); ++b) {
        // Separators go in only before the second and later blocks: {2, 1} gives "x", "x", "",
        // "x", with no blank line at either end.
        if (b > 0)
            for (int i = 0; i < blanksBetween; ++i) page.append("");
        for (int i = 0; i < sizes[b]; ++i) page.append("x");
    }
}

// `starts` holds one entry more than `heights`, because its last entry is one past the last block.
// Block numbers count from 1, so {{1, 4, 6}, {37, 46}} means blocks 1 to 3 in 37 lines and blocks
// 4 to 5 in 46. A page without blocks gives {{1}, {}}.
struct Result {
    std::vector<int> starts;   // GroupStart 1..GroupCount()+1
    std::vector<int> heights;  // GroupHeight 1..GroupCount()
    bool operator==(const Result&) const = default;
};

// GoogleTest finds this operator through the type's own namespace and uses it to print both sides
// of a failed comparison.
std::ostream& operator<<(std::ostream& os, const Result& r) {
    os << "starts";
    for (int s : r.starts) os << ' ' << s;
    os << " heights";
    for (int h : r.heights) os << ' ' << h;
    return os;
}

Result resultOf(const ColumnSplit& split) {
    Result r;
    // One step beyond the last group fetches the closing start; with no groups it still reads
    // GroupStart(1), which must be 1.
    for (int g = 1; g <= split.GroupCount() + 1; ++g) r.starts.push_back(split.GroupStart(g));
    for (int g = 1; g <= split.GroupCount(); ++g) r.heights.push_back(split.GroupHeight(g));
    return r;
}

// A new ColumnSplit for each call keeps the cases independent; reuse of one object has its own
// test below.
Result split(const std::vector<int>& sizes, int k) {
    PageBuffer page;
    fillPage(page, sizes);
    ColumnSplit s;
    s.SplitPage(page, k);
    return resultOf(s);
}

// `k` is the number of groups asked for. `expected` may hold fewer, since a page with fewer blocks
// than `k` gets one group per block.
struct SplitCase {
    const char* name;
    std::vector<int> sizes;
    int k;
    Result expected;
};

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, MostEvenCut) {
    const auto& c = GetParam();
    EXPECT_EQ(split(c.sizes, c.k), c.expected);
}

const std::vector<int> kWorked{10, 20, 5, 30, 15};

// A group's height is its blocks' lines plus one separator between neighbours, and the cut with
// the greatest product of heights wins. For two groups of kWorked, cutting before block 4 gives 37
// * 46 = 1702, against 31 * 52 = 1612 before block 3. CutInTheMiddle is close: 42 * 42 = 1764
// beats 40 * 44 = 1760. In TieGoesToTheEarlierCut both cuts give 3, so the one visited first
// stays.
INSTANTIATE_TEST_SUITE_P(
    Cuts, SplitCases,
    ::testing::Values(SplitCase{"WorkedOneGroup", kWorked, 1, {{1, 6}, {84}}},
                      SplitCase{"WorkedTwoGroups", kWorked, 2, {{1, 4, 6}, {37, 46}}},
                      SplitCase{"WorkedThreeGroups", kWorked, 3, {{1, 3, 5, 6}, {31, 36, 15}}},
                      SplitCase{"WorkedFourGroups", kWorked, 4, {{1, 2, 4, 5, 6}, {10, 26, 30, 15}}},
                      SplitCase{"TieGoesToTheEarlierCut", {1, 1, 1}, 2, {{1, 2, 4}, {1, 3}}},
                      SplitCase{"TieInFourGroups", {1, 1, 1, 1, 1}, 4, {{1, 2, 3, 4, 6}, {1, 1, 1, 3}}},
                      SplitCase{"CutInTheMiddle", {40, 1, 1, 40}, 2, {{1, 3, 5}, {42, 42}}},
                      SplitCase{"TwoBlocksOnlyCut", {7, 3}, 2, {{1, 2, 3}, {7, 3}}},
                      // Fewer blocks than groups: every block a group of its own.
                      SplitCase{"OneBlockTwoGroups", {200}, 2, {{1, 2}, {200}}},
                      SplitCase{"TwoBlocksFourGroups", {5, 9}, 4, {{1, 2, 3}, {5, 9}}},
                      SplitCase{"ThreeBlocksFourGroups", {2, 2, 2}, 4, {{1, 2, 3, 4}, {2, 2, 2}}},
                      SplitCase{"NoBlock", {}, 3, {{1}, {}}}),
    [](const auto& info) { return info.param.name; });

TEST(ColumnSplit, BlankLinesAroundAndBetweenBlocksChangeNothing) {
    PageBuffer page;
    for (const char* line : {"", " \t ", "A1", "A2", "", "", "\x01 \x20", "B1", "", " "}) page.append(line);
    ColumnSplit s;
    s.SplitPage(page, 2);
    ASSERT_EQ(s.BlockCount(), 2);
    EXPECT_EQ(s.BlockSize(1), 2);
    EXPECT_EQ(s.BlockLine(1, 1), 3);
    EXPECT_EQ(s.BlockLine(1, 2), 4);
    EXPECT_EQ(s.BlockSize(2), 1);
    EXPECT_EQ(s.BlockLine(2, 1), 8);
    EXPECT_EQ(resultOf(s), (Result{{1, 2, 3}, {2, 1}}));
    s.SplitPage(page, 1);
    // Two lines of A, one of B and a single separator make 4, although three blank lines stand
    // between the blocks.
    EXPECT_EQ(s.GroupHeight(1), 4);  // one separator however many blank lines stood between
}

TEST(ColumnSplit, BlankMeansNothingAboveSpace) {
    EXPECT_TRUE(IsBlankLine(""));
    EXPECT_TRUE(IsBlankLine(" \t\r\x01\x20"));
    EXPECT_FALSE(IsBlankLine("   !"));
    // Bytes from 0x80 up must count as text; compared as signed chars they would be negative and
    // pass for blank.
    EXPECT_FALSE(IsBlankLine("\x80"));
    EXPECT_FALSE(IsBlankLine(" \xFF "));
}

TEST(ColumnSplit, NothingCarriesOverFromAnEarlierPage) {
    PageBuffer page;
    ColumnSplit s;
    // The first split leaves four groups behind, so stale counts or starts would show in the two
    // smaller pages that follow.
    fillPage(page, kWorked);
    s.SplitPage(page, 4);
    ASSERT_EQ(s.GroupCount(), 4);

    page.clear();
    for (int i = 0; i < 50; ++i) page.append("   ");
    s.SplitPage(page, 4);
    EXPECT_EQ(s.BlockCount(), 0);
    EXPECT_EQ(s.GroupCount(), 0);

    fillPage(page, {3});
    s.SplitPage(page, 4);
    EXPECT_EQ(resultOf(s), (Result{{1, 2}, {3}}));
}

// No line is lost however many blocks a page holds or however long a block is.
TEST(ColumnSplit, ManyBlocksAndLongBlocksKeepEveryLine) {
    std::vector<int> sizes(100, 1);  // 100 blocks in 199 lines
    sizes[40] = 150;                 // and one block of 150 lines
    PageBuffer page;
    fillPage(page, sizes);
    // 99 blocks of one line and one of 150 make 249 lines of text, with 99 separators between the
    // 100 blocks.
    ASSERT_EQ(page.lineCount(), 99 + 249);
    for (int k = 1; k <= 4; ++k) {
        ColumnSplit s;
        s.SplitPage(page, k);
        ASSERT_EQ(s.BlockCount(), 100);
        ASSERT_EQ(s.GroupCount(), k);
        EXPECT_EQ(s.BlockSize(41), 150);
        EXPECT_EQ(s.BlockLine(41, 150), 80 + 149 + 1);
        std::vector<int> seen;
        int total = 0;
        for (int g = 1; g <= k; ++g) {
            // Groups must meet without gap or overlap: the next one starts right after the last
            // block of this one.
            EXPECT_EQ(s.GroupEnd(g) + 1, s.GroupStart(g + 1));
            total += s.GroupHeight(g);
            for (int b = s.GroupStart(g); b <= s.GroupEnd(g); ++b)
                for (int i = 1; i <= s.BlockSize(b); ++i) seen.push_back(s.BlockLine(b, i));
        }
        EXPECT_EQ(s.GroupStart(k + 1), 101);
        // Each of the k - 1 cuts falls on a separator, which then belongs to no group; for k = 4
        // the heights add up to 348 - 3 = 345.
        EXPECT_EQ(total, page.lineCount() - (k - 1));
        std::vector<int> nonBlank;
        for (int n = 1; n <= page.lineCount(); ++n)
            if (!IsBlankLine(page.line(n))) nonBlank.push_back(n);
        // Walking groups, blocks and lines in order must give the page's text lines once each and
        // in page order, so a lost, repeated or misplaced line fails here.
        EXPECT_EQ(seen, nonBlank) << "k " << k;
    }
}

// The page itself can be split, so the exception comes from the group count alone.
TEST(ColumnSplit, GroupCountOutsideOneToFourIsRefused) {
    PageBuffer page;
    fillPage(page, {1, 1});
    ColumnSplit s;
    EXPECT_THROW(s.SplitPage(page, 0), std::invalid_argument);
    EXPECT_THROW(s.SplitPage(page, 5), std::invalid_argument);
}

// Every cut visited in the documented order, each height summed afresh, a later cut replacing
// the best only when strictly greater.
Result plainSearch(const std::vector<int>& sizes, int k) {
    // `n` is the last block number; `k` must not exceed it, or no cut is considered and the result
    // stays empty.
    const int n = static_cast<int>(sizes.size());
    auto height = [&](int a, int b) {
        // Blocks a to b have b - a separators between them, the start value to which their sizes
        // are added.
        int h = b - a;
        for (int i = a; i <= b; ++i) h += sizes[static_cast<std::size_t>(i - 1)];
        return h;
    };
    long long best = 0;
    Result r;
    auto consider = [&](std::vector<int> starts) {
        starts.push_back(n + 1);
        long long product = 1;
        std::vector<int> heights;
        for (std::size_t g = 0; g + 1 < starts.size(); ++g) {
            heights.push_back(height(starts[g], starts[g + 1] - 1));
            product *= heights.back();
        }
        // A strict comparison keeps the first of equal products, which gives the tie rule its
        // direction; `>=` would favour the later cut.
        if (product > best) {
            best = product;
            r = {starts, heights};
        }
    };
    if (k == 1) consider({1});
    // The starts rise from the outer loop to the inner, so cuts come in ascending order of c1,
    // then c2, then c3. The tests on `k` keep deeper loops from running for fewer groups.
    for (int c1 = 2; k >= 2 && c1 <= n; ++c1) {
        if (k == 2) consider({1, c1});
        for (int c2 = c1 + 1; k >= 3 && c2 <= n; ++c2) {
            if (k == 3) consider({1, c1, c2});
            for (int c3 = c2 + 1; k == 4 && c3 <= n; ++c3) consider({1, c1, c2, c3});
        }
    }
    return r;
}

// The fixed seed repeats the same pages on each run, so the round number is enough to find a
// failing one again.
TEST(ColumnSplit, AgreesWithThePlainSearchOnRandomPages) {
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const int blocks = 4 + static_cast<int>(random() % 60);
        std::vector<int> sizes;
        int lines = 0;
        // Counting stops once 400 lines are reached; the last block adds at most 61, so a page
        // stays below 460 lines.
        for (int b = 0; b < blocks && lines < 400; ++b) {
            // Small sizes give many ties; now and then a long block.
            const int size =
                random() % 10 == 0 ? 1 + static_cast<int>(random() % 60) : 1 + static_cast<int>(random() % 4);
            sizes.push_back(size);
            lines += size + 1;
        }
        const int k = 1 + static_cast<int>(random() % 4);
        if (static_cast<int>(sizes.size()) < k) continue;
        EXPECT_EQ(split(sizes, k), plainSearch(sizes, k)) << "round " << round;
    }
}

}  // namespace
}  // namespace morvanta
