// SPDX-License-Identifier: MIT
// Where the PCL layouts put a page of the print file: its groups, their columns, the line step
// and every line's position in decipoints, and the sheets they make. The PCL writer and the
// preview painter both consume this one placement, so the preview shows what the stream prints.
#pragma once

#include <algorithm>
#include <string_view>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "print/PageGeometry.h"

namespace morvanta {

/// The fixed settings of a PCL layout letter.
struct PclLetter {
    char letter;
    bool landscape;
    double pitch;     ///< characters per inch
    double height;    ///< points
    int linesLetter;  ///< lines per group on letter paper
    int linesLegal;   ///< and on legal paper
    int left;         ///< column of groups 1 and 3, decipoints
    int right;        ///< of groups 2 and 4 in landscape
    int legalLeft;    ///< the same on legal paper
    int legalRight;
};

/// The settings of 'G', 'H', 'I' or 'J'; nullptr for any other letter.
const PclLetter* FindPclLetter(char letter) noexcept;

/// What one page of the layout sets up before its lines: the printer's page commands.
struct PclPageSetup {
    bool landscape;
    bool legal;
    bool duplex;  ///< asked for and written: never in landscape
    double pitch;
    double height;
};

namespace pcl_layout {

constexpr int kMaxLineStep = 120;  // decipoints: six lines an inch
constexpr int kGroupTop = 90;
constexpr int kMaxGroups = 4;
/// Every line handed to a sink has this many readable bytes from its data(): a page slot, or
/// the separator's empty text below.
constexpr std::size_t kReadable = 80;
inline constexpr char kNoText[kReadable] = {};
static_assert(PageBuffer::kSlotText >= kReadable && PageReader::kMaxLineLength <= static_cast<int>(kReadable),
              "a page line is placed straight from its slot");

}  // namespace pcl_layout

/// Lays out one page, read with the PCL variant of the page reader, in `letter`; a page with no
/// line, or none that is not blank, makes nothing. The sink is told, in order:
///   page(const PclPageSetup&)         the page's set-up, before its first sheet
///   group(int h, int lines)           a group at column h (decipoints) of at most `lines` lines
///   line(int v, std::string_view)     a placed line at row v; an empty text is the separator
///   groupEnd()                        after a group's last line
///   sheetEnd()                        the sheet is full: a form feed
///   pageEnd()                         after the page's last sheet
template <class Sink>
void PclLayoutPage(const PageBuffer& page, ColumnSplit& split, const PclLetter& letter, bool legal, bool duplex,
                   Sink& sink) {
    using namespace pcl_layout;
    if (page.lineCount() == 0) return;
    const int perGroup = legal ? letter.linesLegal : letter.linesLetter;
    split.SplitPage(page, std::min((page.lineCount() - 1) / perGroup + 1, kMaxGroups));
    // A page without a non-blank line has nothing to print and costs no sheet.
    const int found = split.GroupCount();
    if (found == 0) return;

    const PclPageSetup setup{letter.landscape, legal, duplex && !letter.landscape, letter.pitch, letter.height};
    sink.page(setup);

    // One group: its lines from the top, the step stretched to fill the height but at most 120.
    auto group = [&](int g, int h) {
        int pitch = static_cast<int>(RoundQuotient(letter.landscape ? 5400 : 7200, split.GroupHeight(g)));
        // Legal paper is 13/10 the height of letter paper: the same factor, exactly.
        if (legal && !letter.landscape) pitch = static_cast<int>(RoundQuotient(pitch * 13LL, 10));
        const int step = std::min(pitch, kMaxLineStep);
        int v = kGroupTop;
        sink.group(h, split.GroupHeight(g));
        const int last = split.GroupEnd(g);
        for (int b = split.GroupStart(g); b <= last; ++b) {
            const int first = split.BlockLine(b, 1);
            for (int i = 0; i < split.BlockSize(b); ++i, v += step) sink.line(v, page.line(first + i));
            if (b != last) {
                sink.line(v, std::string_view(kNoText, 0));
                v += step;
            }
        }
        sink.groupEnd();
    };

    const int left = legal ? letter.legalLeft : letter.left;
    if (letter.landscape) {
        const int right = legal ? letter.legalRight : letter.right;
        for (int g = 1; g <= found; g += 2) {
            group(g, left);
            if (g + 1 <= found) group(g + 1, right);
            sink.sheetEnd();
        }
    } else {
        for (int g = 1; g <= found; ++g) {
            group(g, left);
            sink.sheetEnd();
        }
    }
    sink.pageEnd();
}

}  // namespace morvanta
