// SPDX-License-Identifier: MIT
// The column split: a block scan, then a search of the cuts of the blocks into k groups that
// finds what trying every cut finds (the largest product of heights, the earliest cut among
// equals), each group's height taken from running sums in constant time.
#include "layout/ColumnSplit.h"

#include <stdexcept>

#include "layout/PageReader.h"

namespace morvanta {

bool IsBlankLine(std::string_view line) noexcept {
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

ColumnSplit::ColumnSplit() {
    // A page keeps 480 lines: at most 240 blocks with a blank line between each two.
    constexpr std::size_t kMostBlocks = 241;
    blockFirst_.reserve(kMostBlocks);
    blockSize_.reserve(kMostBlocks);
    reach_.reserve(kMostBlocks + 1);
    tailProduct_.reserve(kMostBlocks + 1);
    tailCut_.reserve(kMostBlocks + 1);
}

void ColumnSplit::SplitPage(const PageBuffer& page, int groupCount) {
    if (groupCount < 1 || groupCount > kMaxGroups) throw std::invalid_argument("group count must be 1..4");

    blockFirst_.clear();
    blockSize_.clear();
    bool inGap = true;
    for (int n = 1; n <= page.lineCount(); ++n) {
        if (page.isBlank(n)) {
            inGap = true;
            continue;
        }
        if (inGap) {
            inGap = false;
            blockFirst_.push_back(n);
            blockSize_.push_back(0);
        }
        ++blockSize_.back();
    }

    const int blocks = BlockCount();
    reach_.resize(static_cast<std::size_t>(blocks) + 1);
    reach_[0] = 0;
    for (int b = 1; b <= blocks; ++b)
        reach_[static_cast<std::size_t>(b)] =
            reach_[static_cast<std::size_t>(b - 1)] + blockSize_[static_cast<std::size_t>(b - 1)] + 1;

    // A page with fewer blocks than groups prints each block as a group of its own.
    groups_ = groupCount < blocks ? groupCount : blocks;
    groupStart_[1] = 1;
    if (groups_ > 0) optimise(groups_);
}

void ColumnSplit::optimise(int k) {
    const int n = BlockCount();
    std::array<int, kMaxGroups + 1> cut{};  // cut[g]: first block of group g
    cut[1] = 1;
    long long best = 0;
    auto keep = [&](long long product, int c1, int c2, int c3) {
        if (product <= best) return;
        best = product;
        cut[2] = c1;
        cut[3] = c2;
        cut[4] = c3;
    };

    // For a fixed start, the product of the last two groups is a concave function of the
    // last cut's group heights (their sum is fixed), so along that cut it rises to a peak and
    // then only falls: scanning stops at the first product not above the best so far, which
    // leaves out only cuts that can neither beat nor tie an earlier one.
    switch (k) {
    case 1: break;
    case 2: {
        long long bestPair = 0;
        for (int c1 = 2; c1 <= n; ++c1) {
            const long long product = 1LL * height(1, c1 - 1) * height(c1, n);
            if (product <= bestPair) break;
            bestPair = product;
            keep(product, c1, 0, 0);
        }
        break;
    }
    case 3:
        for (int c1 = 2; c1 <= n - 1; ++c1) {
            const long long h1 = height(1, c1 - 1);
            long long bestPair = 0;
            for (int c2 = c1 + 1; c2 <= n; ++c2) {
                const long long pair = 1LL * height(c1, c2 - 1) * height(c2, n);
                if (pair <= bestPair) break;
                bestPair = pair;
                keep(h1 * pair, c1, c2, 0);
            }
        }
        break;
    default: {
        // Groups 3 and 4 depend on c2 alone: the best c3 of each c2 (the first of equal
        // products) is found once and serves every c1.
        tailProduct_.assign(static_cast<std::size_t>(n) + 1, 0);
        tailCut_.assign(static_cast<std::size_t>(n) + 1, 0);
        for (int c2 = 3; c2 <= n - 1; ++c2) {
            long long bestTail = 0;
            for (int c3 = c2 + 1; c3 <= n; ++c3) {
                const long long tail = 1LL * height(c2, c3 - 1) * height(c3, n);
                if (tail <= bestTail) break;
                bestTail = tail;
                tailCut_[static_cast<std::size_t>(c2)] = c3;
            }
            tailProduct_[static_cast<std::size_t>(c2)] = bestTail;
        }
        for (int c1 = 2; c1 <= n - 2; ++c1) {
            const long long h1 = height(1, c1 - 1);
            for (int c2 = c1 + 1; c2 <= n - 1; ++c2)
                keep(h1 * height(c1, c2 - 1) * tailProduct_[static_cast<std::size_t>(c2)], c1, c2,
                     tailCut_[static_cast<std::size_t>(c2)]);
        }
        break;
    }
    }

    for (int g = 1; g <= k; ++g) groupStart_[static_cast<std::size_t>(g)] = cut[static_cast<std::size_t>(g)];
    groupStart_[static_cast<std::size_t>(k + 1)] = n + 1;
    for (int g = 1; g <= k; ++g)
        groupHeight_[static_cast<std::size_t>(g)] =
            height(groupStart_[static_cast<std::size_t>(g)], groupStart_[static_cast<std::size_t>(g + 1)] - 1);
}

}  // namespace morvanta
