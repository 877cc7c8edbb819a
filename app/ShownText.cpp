// SPDX-License-Identifier: MIT
#include "app/ShownText.h"

#include <algorithm>

#include "platform/Cp437.h"

namespace morvanta {
namespace {

// Turns code page 437 report text into the characters on show and maps positions both ways. The
// constructor splits the text into lines, drops page-break bytes, cuts overlong lines and records
// where each line starts and which bytes were dropped. The mapping methods only read those
// records, relying on the dropped bytes being sorted by line and column for their binary searches.
constexpr char kFormFeed = 0x0C;
constexpr char kPageMark = 0x02;
constexpr char16_t kEllipsis = 0x2026;

bool isPageBreak(char c) { return c == kFormFeed || c == kPageMark; }

}  // namespace

TShownText::TShownText(std::string_view lineText) {
    if (!lineText.empty() && lineText.back() == '\n') lineText.remove_suffix(1);  // no empty line after the last
    text_.reserve(lineText.size());
    std::size_t line = 0;
    // The bound includes the size, so empty text still gives one empty line.
    for (std::size_t at = 0; at <= lineText.size(); ++line) {
        std::size_t end = lineText.find('\n', at);
        if (end == std::string_view::npos) end = lineText.size();
        lineStarts_.push_back(at);
        lineLengths_.push_back(end - at);
        const std::string_view whole = lineText.substr(at, end - at);
        const std::string_view kept = whole.substr(0, kLongestShownLine);
        std::size_t from = 0;
        // The extra step at the end of the line flushes the last run of characters.
        for (std::size_t i = 0; i <= kept.size(); ++i) {
            if (i < kept.size() && !isPageBreak(kept[i])) continue;
            text_ += cp437ToUtf16(kept.substr(from, i - from));
            if (i < kept.size()) {
                leftOut_.emplace_back(line, i);
                if (pageBreakLines_.empty() || pageBreakLines_.back() != line) pageBreakLines_.push_back(line);
            }
            from = i + 1;
        }
        if (whole.size() > kept.size()) text_.push_back(kEllipsis);
        if (end < lineText.size()) text_.push_back(u'\n');
        at = end + 1;
    }
}

std::size_t TShownText::shownColumn(std::size_t line, std::size_t column) const {
    if (line >= lineLengths_.size()) return 0;
    // Every byte from the cut on is the ellipsis.
    column = std::min({column, lineLengths_[line], kLongestShownLine});
    const auto first = std::lower_bound(leftOut_.begin(), leftOut_.end(), std::make_pair(line, std::size_t{0}));
    const auto last = std::lower_bound(first, leftOut_.end(), std::make_pair(line, column));
    // Each byte dropped before the column moves the character one to the left: with a form feed at
    // byte 0, byte 1 is shown as character 0.
    return column - static_cast<std::size_t>(last - first);
}

std::size_t TShownText::shownEnd(std::size_t line, std::size_t end) const {
    const std::size_t shown = shownColumn(line, end);
    // On a line of 1200 bytes with none dropped, end 1005 maps to 1000, and one more takes in the
    // ellipsis.
    return line < lineLengths_.size() && end > kLongestShownLine && lineLengths_[line] > kLongestShownLine ? shown + 1
                                                                                                           : shown;
}

std::size_t TShownText::byteColumn(std::size_t line, std::size_t shown) const {
    if (line >= lineLengths_.size()) return 0;
    std::size_t column = shown;
    // Steps over dropped bytes in order, each moving the column on: with bytes 0 and 1 dropped,
    // character 0 becomes byte 2.
    for (auto it = std::lower_bound(leftOut_.begin(), leftOut_.end(), std::make_pair(line, std::size_t{0}));
         it != leftOut_.end() && it->first == line && it->second <= column; ++it)
        ++column;
    // After the ellipsis of a cut line stands the line's end.
    return column > kLongestShownLine ? lineLengths_[line] : std::min(column, lineLengths_[line]);
}

std::size_t TShownText::lineOffset(std::size_t line) const {
    if (lineStarts_.empty()) return 0;
    // A line past the last gives the end of the text, before its final LF.
    return line < lineStarts_.size() ? lineStarts_[line] : lineStarts_.back() + lineLengths_.back();
}

}  // namespace morvanta
