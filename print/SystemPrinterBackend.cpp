// SPDX-License-Identifier: MIT
// The system printer back end: each page of the print file is split into groups, every group
// drawn on the printer canvas with its line step stretched to fill the printable height.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "print/Backends.h"
#include "print/OneSheetCanvas.h"
#include "print/PageGeometry.h"
#include "print/PrintProgress.h"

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

// Stands in for the printer while a run only counts its sheets: page sizes from the real
// canvas, nothing drawn.
class SheetCounter : public PrinterCanvas {
public:
    explicit SheetCounter(PrinterCanvas& printer) : printer_(printer) {}
    int sheets() const { return sheets_; }

    void setOrientation(Orientation orientation) override { printer_.setOrientation(orientation); }
    int pageWidth() const override { return printer_.pageWidth(); }
    int pageHeight() const override { return printer_.pageHeight(); }
    int resolution() const override { return printer_.resolution(); }
    void setPaper(Paper) override {}
    void beginDocument() override { sheets_ = 1; }
    void newPage() override { ++sheets_; }
    void endDocument() override {}
    void abortDocument() noexcept override {}
    void setFont(std::string_view, int, bool) override {}
    void setPitchFont(std::string_view, double, double, bool) override {}
    void drawText(int, int, std::string_view) override {}
    void drawTextOnBaseline(int, int, std::string_view) override {}

private:
    PrinterCanvas& printer_;
    int sheets_ = 0;
};

class SystemPrintRun {
public:
    /// Prints what `reader` reads; with `map`, notes where each sheet begun lies; with
    /// `onePage`, prints the first page that is read and stops.
    SystemPrintRun(PageReader& reader, PrinterCanvas& canvas, const PrintRunOptions& options, int totalSheets,
                   std::vector<SheetSpot>* map = nullptr, bool onePage = false)
        : reader_(reader),
          canvas_(canvas),
          progress_(options.progress),
          totalSheets_(totalSheets),
          map_(map),
          onePage_(onePage) {}

    void WinPortraitDocument(int layoutCode) {
        const int linesPerGroup = layoutCode == kSmallPortrait ? 120 : 90;
        const int pointSize = layoutCode == kSmallPortrait ? 7 : 9;
        layoutCode_ = layoutCode;
        canvas_.setOrientation(PrinterCanvas::Orientation::Portrait);
        geometry_ = SystemPrinterGeometry::Portrait(canvas_.pageWidth(), canvas_.pageHeight());
        run(pointSize, linesPerGroup, false);
    }

    void WinLandscapeDocument() {
        canvas_.setOrientation(PrinterCanvas::Orientation::Landscape);
        geometry_ = SystemPrinterGeometry::Landscape(canvas_.pageWidth(), canvas_.pageHeight());
        run(7, 90, true);
    }

private:
    void run(int pointSize, int linesPerGroup, bool landscape) {
        StopIfCancelled(progress_);
        canvas_.beginDocument();
        try {
            canvas_.setFont(kFontName, pointSize, true);
            while (!reader_.atEnd()) {
                pageAt_ = reader_.offset();
                ofPage_ = 0;
                reader_.ReadPage();
                // A page of fewer than two lines prints nothing and takes no sheet: it is the
                // empty page before a report's marker, or the lone line end after a report.
                if (reader_.PageLineCount() >= 2) {
                    const int groups = std::min((reader_.PageLineCount() - 1) / linesPerGroup + 1, kMaxGroups);
                    if (landscape)
                        WinLandscapePage(groups);
                    else
                        WinPortraitPage(groups);
                }
                if (onePage_) break;
            }
            // A stop asked for during the last sheet still withdraws the whole document.
            StopIfCancelled(progress_);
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
        if (sheetUsed_) {
            StopIfCancelled(progress_);
            canvas_.newPage();
            sheetUsed_ = false;
            ++sheet_;
        } else if (sheet_ == 0) {
            sheet_ = 1;
        } else {
            return;
        }
        if (map_) map_->push_back({pageAt_, ofPage_});
        ++ofPage_;
        if (progress_) progress_->sheet(sheet_, totalSheets_);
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

    PageReader& reader_;
    ColumnSplit split_;
    PrinterCanvas& canvas_;
    SystemPrinterGeometry geometry_;
    PrintProgress* progress_;
    int totalSheets_;
    std::vector<SheetSpot>* map_;
    bool onePage_;
    std::uint64_t pageAt_ = 0;  // where the page being printed begins in the file
    int ofPage_ = 0;            // the sheets it has begun so far
    int sheet_ = 0;             // the sheet being drawn, 1-based
    int layoutCode_ = kLargePortrait;
    int CursorX_ = 0;
    int CursorY_ = 0;
    int LinePitch_ = 0;
    bool sheetUsed_ = false;
};

}  // namespace

namespace {

// Runs the layout of `letter` over what `reader` reads.
void runLayout(PageReader& reader, char layoutLetter, PrinterCanvas& canvas, const PrintRunOptions& options,
               int totalSheets, std::vector<SheetSpot>* map = nullptr, bool onePage = false) {
    SystemPrintRun run(reader, canvas, options, totalSheets, map, onePage);
    switch (layoutLetter) {
    case 'G': run.WinLandscapeDocument(); break;
    case 'H': run.WinPortraitDocument(kSmallPortrait); break;
    case 'I':
    case 'J': run.WinPortraitDocument(kLargePortrait); break;
    default: break;
    }
}

bool isLetter(char layoutLetter) { return layoutLetter >= 'G' && layoutLetter <= 'J'; }

}  // namespace

int CountWindowsSheets(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter,
                       PrinterCanvas& canvas, bool ownCharacters) {
    if (!isLetter(layoutLetter)) return 0;
    SheetCounter counter(canvas);
    PrintRunOptions plain;
    plain.ownCharacters = ownCharacters;
    PageReader reader(folder.path(printFileName), PageVariant::SystemPrinter, ownCharacters);
    runLayout(reader, layoutLetter, counter, plain, 0);
    return counter.sheets();
}

void PrintWindows(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, PrinterCanvas& canvas,
                  const PrintRunOptions& options) {
    if (!isLetter(layoutLetter)) return;
    // The layout is cheap beside the drawing: a first pass finds the sheets to count down.
    const int total =
        options.progress ? CountWindowsSheets(folder, printFileName, layoutLetter, canvas, options.ownCharacters) : 0;
    PageReader reader(folder.path(printFileName), PageVariant::SystemPrinter, options.ownCharacters);
    runLayout(reader, layoutLetter, canvas, options, total);
}

std::vector<SheetSpot> MapWindowsSheets(const std::filesystem::path& printFile, char layoutLetter,
                                        PrinterCanvas& canvas, bool ownCharacters) {
    std::vector<SheetSpot> map;
    if (!isLetter(layoutLetter)) return map;
    SheetCounter counter(canvas);
    PrintRunOptions plain;
    plain.ownCharacters = ownCharacters;
    PageReader reader(printFile, PageVariant::SystemPrinter, ownCharacters);
    runLayout(reader, layoutLetter, counter, plain, 0, &map);
    return map;
}

void PrintWindowsSheet(const std::filesystem::path& printFile, char layoutLetter, PrinterCanvas& canvas,
                       bool ownCharacters, SheetSpot spot) {
    if (!isLetter(layoutLetter)) return;
    PageReader reader(printFile, PageVariant::SystemPrinter, ownCharacters, spot.page);
    OneSheetCanvas one(canvas, spot.ofPage);
    PrintRunOptions plain;
    plain.ownCharacters = ownCharacters;
    runLayout(reader, layoutLetter, one, plain, 0, nullptr, true);
}

}  // namespace morvanta
