// SPDX-License-Identifier: MIT
// The PCL layout drawn on a printer canvas: the placement the PCL writer turns into commands,
// turned into sheets, each line at its decipoint position in the letter's font, so a preview or
// a PDF shows what the printer will print.
#include <string_view>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "print/Backends.h"
#include "print/PclLayout.h"

namespace morvanta {
namespace {

constexpr int kDecipointsPerInch = 720;
// A PCL printer measures positions from its logical page, which lies a quarter inch (portrait)
// or a fifth of an inch (landscape) in from the paper's left edge, and from the top margin,
// half an inch down.
constexpr int kLogicalLeftPortrait = 180;
constexpr int kLogicalLeftLandscape = 144;
constexpr int kTopMargin = 360;
// The printer's Line Printer face: drawn with the fixed-pitch face the system printer uses.
constexpr std::string_view kFace = "Courier New";

// Counts the sheets of the placement, for the progress.
struct SheetTally {
    int sheets = 0;
    void page(const PclPageSetup&) {}
    void group(int, int) {}
    void line(int, std::string_view) {}
    void groupEnd() {}
    void sheetEnd() { ++sheets; }
    void pageEnd() {}
};

class PclPainter {
public:
    PclPainter(PrinterCanvas& canvas, const PclLetter& letter, PrintProgress* progress, int totalSheets)
        : canvas_(canvas),
          progress_(progress),
          total_(totalSheets),
          left_(letter.landscape ? kLogicalLeftLandscape : kLogicalLeftPortrait) {}

    void page(const PclPageSetup& setup) {
        ensureSheet();
        canvas_.setPitchFont(kFace, setup.height, setup.pitch, true);
    }
    void group(int h, int) {
        ensureSheet();
        h_ = h;
    }
    void line(int v, std::string_view text) {
        if (text.empty()) return;
        canvas_.drawTextOnBaseline(device(left_ + h_), device(kTopMargin + v), text);
    }
    void groupEnd() {}
    void sheetEnd() { sheetDone_ = true; }
    void pageEnd() {}

private:
    // A sheet is begun only when something goes on it: the last form feed leaves none blank.
    void ensureSheet() {
        if (sheet_ > 0 && !sheetDone_) return;
        if (sheet_ > 0) {
            StopIfCancelled(progress_);
            canvas_.newPage();
        }
        sheetDone_ = false;
        ++sheet_;
        if (progress_) progress_->sheet(sheet_, total_);
    }
    int device(int decipoints) const {
        return static_cast<int>(static_cast<long long>(decipoints) * canvas_.resolution() / kDecipointsPerInch);
    }

    PrinterCanvas& canvas_;
    PrintProgress* progress_;
    int total_;
    int left_;
    int h_ = 0;
    int sheet_ = 0;
    bool sheetDone_ = false;
};

template <class Sink>
void layOut(const WorkingFolder& folder, std::string_view printFileName, const PclLetter& letter, bool legal,
            bool duplex, Sink& sink) {
    PageReader reader(folder.path(printFileName), PageVariant::Pcl);
    ColumnSplit split;
    while (!reader.atEnd()) {
        reader.ReadPage();
        PclLayoutPage(reader.page(), split, letter, legal, duplex, sink);
    }
}

}  // namespace

int CountPclSheets(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal,
                   bool duplex) {
    const PclLetter* letter = FindPclLetter(layoutLetter);
    if (!letter) return 0;
    SheetTally tally;
    layOut(folder, printFileName, *letter, legal, duplex, tally);
    return tally.sheets;
}

void PaintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex,
              PrinterCanvas& canvas, const PrintRunOptions& options) {
    const PclLetter* letter = FindPclLetter(layoutLetter);
    if (!letter) return;
    const int total = options.progress ? CountPclSheets(folder, printFileName, layoutLetter, legal, duplex) : 0;
    StopIfCancelled(options.progress);
    canvas.setOrientation(letter->landscape ? PrinterCanvas::Orientation::Landscape
                                            : PrinterCanvas::Orientation::Portrait);
    canvas.setPaper(legal ? PrinterCanvas::Paper::Legal : PrinterCanvas::Paper::Letter);
    canvas.beginDocument();
    try {
        PclPainter painter(canvas, *letter, options.progress, total);
        layOut(folder, printFileName, *letter, legal, duplex, painter);
        StopIfCancelled(options.progress);
        canvas.endDocument();
    } catch (...) {
        canvas.abortDocument();
        throw;
    }
}

}  // namespace morvanta
