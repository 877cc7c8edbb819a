// SPDX-License-Identifier: MIT
// A report as the viewer shows it: the page-break bytes left out (the viewer rules a line above
// them instead, and a screen reader has no character to read), an overlong line cut with an
// ellipsis, and the map between the bytes of the text and the characters on show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvanta {

class TShownText {
public:
    TShownText() = default;
    /// `lineText`: code page 437 bytes, each line followed by LF (the last LF may be missing).
    explicit TShownText(std::string_view lineText);

    /// The characters on show, lines joined by LF, no LF after the last.
    const std::u16string& text() const noexcept { return text_; }
    /// The lines that hold a page-break byte, in order.
    const std::vector<std::size_t>& pageBreakLines() const noexcept { return pageBreakLines_; }

    /// The character on show at byte `column` of `line` (a left-out byte: the next character; a
    /// byte from the cut on: the ellipsis).
    std::size_t shownColumn(std::size_t line, std::size_t column) const;
    /// The character after the bytes of `line` that end before byte `end` (past the ellipsis when
    /// they reach beyond the cut).
    std::size_t shownEnd(std::size_t line, std::size_t end) const;
    /// The byte of `line` a character on show stands for.
    std::size_t byteColumn(std::size_t line, std::size_t shown) const;
    /// The offset in the text of the first byte of `line`.
    std::size_t lineOffset(std::size_t line) const;

    /// Lines longer than this are cut: laying out a line of megabytes would hold the window up
    /// for many seconds; report lines are some 130 characters at most.
    static constexpr std::size_t kLongestShownLine = 1000;

private:
    std::u16string text_;
    std::vector<std::size_t> lineStarts_;
    std::vector<std::size_t> lineLengths_;
    std::vector<std::pair<std::size_t, std::size_t>> leftOut_;  // (line, byte column), in order
    std::vector<std::size_t> pageBreakLines_;
};

}  // namespace morvanta
