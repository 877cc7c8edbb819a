// SPDX-License-Identifier: MIT
// The PCL layout drawn on a printer canvas: the placement the PCL writer turns into commands,
// turned into sheets, each line at its decipoint position in the letter's font, so a preview or
// a PDF shows what the printer will print.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/ColumnSplit.h"
#include "layout/PageReader.h"
#include "print/Backends.h"
#include "print/OneSheetCanvas.h"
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
        // The printer prints nothing for a control byte in the text it is sent (0x02 before a
        // report's name, say) and keeps its place: the line is drawn without them.
        if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            shown_.clear();
            for (char c : text)
                if (static_cast<unsigned char>(c) >= 0x20) shown_ += c;
            text = shown_;
        }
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
    std::string shown_;  // a line's printed bytes, when it has others
    int sheet_ = 0;
    bool sheetDone_ = false;
};

// Where each sheet of the placement lies: the page being placed and its sheets so far.
struct SheetSpots {
    std::vector<SheetSpot>& spots;
    std::uint64_t pageAt = 0;
    int ofPage = 0;
    void page(const PclPageSetup&) {}
    void group(int, int) {}
    void line(int, std::string_view) {}
    void groupEnd() {}
    void sheetEnd() { spots.push_back({pageAt, ofPage++}); }
    void pageEnd() {}
};

// Places every page `reader` reads, or with `onePage` the first one only. A sink that has a
// pageAt is told where each page begins.
template <class Sink>
void layOut(PageReader& reader, const PclLetter& letter, bool legal, bool duplex, Sink& sink, bool onePage = false) {
    ColumnSplit split;
    while (!reader.atEnd()) {
        if constexpr (requires { sink.pageAt; }) {
            sink.pageAt = reader.offset();
            sink.ofPage = 0;
        }
        reader.ReadPage();
        PclLayoutPage(reader.page(), split, letter, legal, duplex, sink);
        if (onePage) break;
    }
}

// Draws what `reader` reads as PaintPCL does.
void paint(PageReader& reader, const PclLetter& letter, bool legal, bool duplex, PrinterCanvas& canvas,
           const PrintRunOptions& options, int total, bool onePage) {
    StopIfCancelled(options.progress);
    canvas.setOrientation(letter.landscape ? PrinterCanvas::Orientation::Landscape
                                           : PrinterCanvas::Orientation::Portrait);
    canvas.setPaper(legal ? PrinterCanvas::Paper::Legal : PrinterCanvas::Paper::Letter);
    canvas.beginDocument();
    try {
        PclPainter painter(canvas, letter, options.progress, total);
        layOut(reader, letter, legal, duplex, painter, onePage);
        StopIfCancelled(options.progress);
        canvas.endDocument();
    } catch (...) {
        canvas.abortDocument();
        throw;
    }
}

}  // namespace

int CountPclSheets(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal,
                   bool duplex) {
    const PclLetter* letter = FindPclLetter(layoutLetter);
    if (!letter) return 0;
    SheetTally tally;
    PageReader reader(folder.path(printFileName), PageVariant::Pcl);
    layOut(reader, *letter, legal, duplex, tally);
    return tally.sheets;
}

void PaintPCL(const WorkingFolder& folder, std::string_view printFileName, char layoutLetter, bool legal, bool duplex,
              PrinterCanvas& canvas, const PrintRunOptions& options) {
    const PclLetter* letter = FindPclLetter(layoutLetter);
    if (!letter) return;
    const int total = options.progress ? CountPclSheets(folder, printFileName, layoutLetter, legal, duplex) : 0;
    PageReader reader(folder.path(printFileName), PageVariant::Pcl);
    paint(reader, *letter, legal, duplex, canvas, options, total, false);
}

std::vector<SheetSpot> MapPclSheets(const std::filesystem::path& printFile, char layoutLetter, bool legal,
                                    bool duplex) {
    std::vector<SheetSpot> spots;
    const PclLetter* letter = FindPclLetter(layoutLetter);
    if (!letter) return spots;
    SheetSpots sink{spots};
    PageReader reader(printFile, PageVariant::Pcl);
    layOut(reader, *letter, legal, duplex, sink);
    return spots;
}

void PaintPclSheet(const std::filesystem::path& printFile, char layoutLetter, bool legal, bool duplex,
                   PrinterCanvas& canvas, SheetSpot spot) {
    const PclLetter* letter = FindPclLetter(layoutLetter);
    if (!letter) return;
    PageReader reader(printFile, PageVariant::Pcl, false, spot.page);
    OneSheetCanvas one(canvas, spot.ofPage);
    paint(reader, *letter, legal, duplex, one, {}, 0, true);
}

}  // namespace morvanta
