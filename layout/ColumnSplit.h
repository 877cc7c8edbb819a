// SPDX-License-Identifier: MIT
// Cuts a page into blocks (runs of non-blank lines) and divides the blocks into up to four
// contiguous groups of heights as even as the blocks allow; a block is never cut.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvanta {

class PageBuffer;

/// True when every byte is 0x20 or below (as unsigned); the empty line is blank.
bool IsBlankLine(std::string_view line) noexcept;

/// The split of the current page. One split serves one print run and keeps its storage from
/// page to page; every call of SplitPage sets all results anew.
class ColumnSplit {
public:
    static constexpr int kMaxGroups = 4;

    /// With room for the blocks of the longest page, made now.
    ColumnSplit();

    /// Finds the page's blocks and divides them into min(groupCount, BlockCount()) groups whose
    /// product of heights is largest; among equal products the earliest cuts win. groupCount
    /// must be 1..4 (std::invalid_argument otherwise).
    void SplitPage(const PageBuffer& page, int groupCount);

    int BlockCount() const noexcept { return static_cast<int>(blockFirst_.size()); }
    /// Lines of block b, 1..BlockCount().
    int BlockSize(int b) const noexcept { return blockSize_[static_cast<std::size_t>(b - 1)]; }
    /// Page line (1-based slot of the page buffer) of the i-th line of block b, i 1..BlockSize(b).
    int BlockLine(int b, int i) const noexcept { return blockFirst_[static_cast<std::size_t>(b - 1)] + i - 1; }

    /// Groups found: the requested count, or fewer when the page has fewer blocks (0 for a page
    /// without a non-blank line).
    int GroupCount() const noexcept { return groups_; }
    /// First block of group g, g 1..GroupCount(); entry GroupCount() + 1 is BlockCount() + 1.
    int GroupStart(int g) const noexcept { return groupStart_[static_cast<std::size_t>(g)]; }
    /// Last block of group g.
    int GroupEnd(int g) const noexcept { return groupStart_[static_cast<std::size_t>(g + 1)] - 1; }
    /// Lines printed for group g: its blocks plus one separator between each two of them.
    int GroupHeight(int g) const noexcept { return groupHeight_[static_cast<std::size_t>(g)]; }

private:
    void optimise(int k);
    // Height of blocks a..b from the running sums.
    int height(int a, int b) const noexcept {
        return reach_[static_cast<std::size_t>(b)] - reach_[static_cast<std::size_t>(a - 1)] - 1;
    }

    std::vector<int> blockFirst_;
    std::vector<int> blockSize_;
    // reach_[b]: lines of blocks 1..b plus b, so blocks a..b are reach_[b] - reach_[a-1] - 1 high.
    std::vector<int> reach_;
    // Four groups: for each first block c2 of group 3, the best product of groups 3 and 4 and
    // the first block of group 4 that gives it.
    std::vector<long long> tailProduct_;
    std::vector<int> tailCut_;
    int groups_ = 0;
    std::array<int, kMaxGroups + 2> groupStart_{};
    std::array<int, kMaxGroups + 1> groupHeight_{};
};

}  // namespace morvanta
