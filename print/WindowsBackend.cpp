// SPDX-License-Identifier: MIT
// The system printer back end: each page of the print file is split into groups, every group
// drawn on the printer canvas with its line step stretched to fill the printable height.
#include <algorithm>
#include <string_view>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "print/Backends.h"
#include "print/PageGeometry.h"

namespace morvanta {
namespace {

constexpr std::string_view kFontName = "Courier New";
constexpr int kMaxLineStep = 120;
constexpr int kGroupTop = 90;  // virtual units
constexpr int kMaxGroups = 4;
constexpr int kLegalShift = 360;

// Portrait layout codes.
constexpr int kSmallPortrait = 0;  // 7 pt, 120 lines a group
constexpr int kLargePortrait = 3;  // 9 pt, 90 lines a group

class WinPrintRun {
public:
    WinPrintRun(const WorkingFolder& folder, std::string_view name, PrinterCanvas& canvas)
        : reader_(folder.path(name), PageVariant::Windows), canvas_(canvas) {}

    void WinPortraitDocument(int layoutCode) {
        const int linesPerGroup = layoutCode == kSmallPortrait ? 120 : 90;
        const int pointSize = layoutCode == kSmallPortrait ? 7 : 9;
        layoutCode_ = layoutCode;
        canvas_.setOrientation(PrinterCanvas::Orientation::Portrait);
        geometry_ = WinGeometry::Portrait(canvas_.pageWidth(), canvas_.pageHeight());
        run(pointSize, linesPerGroup, false);
    }

    void WinLandscapeDocument() {
        canvas_.setOrientation(PrinterCanvas::Orientation::Landscape);
        geometry_ = WinGeometry::Landscape(canvas_.pageWidth(), canvas_.pageHeight());
        run(7, 90, true);
    }

private:
    void run(int pointSize, int linesPerGroup, bool landscape) {
        canvas_.beginDocument();
        try {
            canvas_.setFont(kFontName, pointSize, true);
            while (!reader_.atEnd()) {
                reader_.ReadPage();
                // A page of fewer than two lines prints nothing and takes no sheet: it is the
                // empty page before a report's marker, or the lone line end after a report.
                if (reader_.PageLineCount() < 2) continue;
                const int groups = std::min((reader_.PageLineCount() - 1) / linesPerGroup + 1, kMaxGroups);
                if (landscape)
                    WinLandscapePage(groups);
                else
                    WinPortraitPage(groups);
            }
            canvas_.endDocument();
        } catch (...) {
            canvas_.abortDocument();
            throw;
        }
    }

    void WinPortraitPage(int groups) {
        split_.SplitPage(reader_.page(), groups);
        const int leftMargin = layoutCode_ == kSmallPortrait ? 1230 : 765;
        for (int g = 1; g <= split_.GroupCount(); ++g) {
            freshSheet();
            printGroup(g, leftMargin);
        }
    }

    void WinLandscapePage(int groups) {
        split_.SplitPage(reader_.page(), groups);
        int left = 180;
        int right = 4050;
        if (IsLegalPage(canvas_.pageWidth(), canvas_.pageHeight())) {
            left += kLegalShift;
            right += kLegalShift;
        }
        const int found = split_.GroupCount();
        for (int g = 1; g <= found; g += 2) {
            freshSheet();
            printGroup(g, left);
            if (g + 1 <= found) printGroup(g + 1, right);
        }
    }

    // Sheets are started only when something is to be drawn on them, so a page that prints
    // nothing leaves no blank sheet behind, at the end of the file or anywhere else.
    void freshSheet() {
        if (!sheetUsed_) return;
        canvas_.newPage();
        sheetUsed_ = false;
    }

    void printGroup(int g, int virtualX) {
        CursorX_ = geometry_.ScaleX(virtualX);
        CursorY_ = geometry_.ScaleY(kGroupTop);
        LinePitch_ = static_cast<int>(RoundQuotient(geometry_.PrintableHeight, split_.GroupHeight(g)));
        const int last = split_.GroupEnd(g);
        for (int b = split_.GroupStart(g); b <= last; ++b) {
            for (int i = 1; i <= split_.BlockSize(b); ++i) WinLine(reader_.page().line(split_.BlockLine(b, i)));
            if (b != last) WinLine({});
        }
        sheetUsed_ = true;
    }

    void WinLine(std::string_view text) {
        if (!text.empty()) canvas_.drawText(CursorX_, CursorY_, text);
        CursorY_ += std::min(LinePitch_, kMaxLineStep);
    }

    PageReader reader_;  // owns the page buffer: released however the run ends
    ColumnSplit split_;
    PrinterCanvas& canvas_;
    WinGeometry geometry_;
    int layoutCode_ = kLargePortrait;
    int CursorX_ = 0;
    int CursorY_ = 0;
    int LinePitch_ = 0;
    bool sheetUsed_ = false;
};

}  // namespace

void PrintWindows(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter,
                  PrinterCanvas& canvas) {
    switch (layoutLetter) {
    case 'G': WinPrintRun(folder, printFileName, canvas).WinLandscapeDocument(); break;
    case 'H': WinPrintRun(folder, printFileName, canvas).WinPortraitDocument(kSmallPortrait); break;
    case 'I':
    case 'J': WinPrintRun(folder, printFileName, canvas).WinPortraitDocument(kLargePortrait); break;
    default: break;
    }
}

}  // namespace morvanta
