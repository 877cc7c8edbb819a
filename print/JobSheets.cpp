// SPDX-License-Identifier: MIT
#include "print/JobSheets.h"

#include <stdexcept>
#include <utility>

#include "print/OutputModes.h"

namespace morvanta {

// Maps the print file once into spots, then redraws one sheet from its spot; in PCL modes that
// means reading just the page it lies on. The mode and paper choices are kept because drawing must
// repeat the layout that produced the spots.
JobSheets::JobSheets(std::filesystem::path printFile, int mode, bool legal, bool duplex, bool ownCharacters,
                     PrinterCanvas& canvas)
    : printFile_(std::move(printFile)), mode_(mode), legal_(legal), duplex_(duplex), ownCharacters_(ownCharacters) {
    // A mode outside 0 to 7 maps nothing, so count() is 0 and paint() throws for every index.
    if (IsPclMode(mode_))
        spots_ = MapPclSheets(printFile_, LayoutLetter(mode_), legal_, duplex_);
    else if (mode_ >= 0 && mode_ <= 3)
        spots_ = MapWindowsSheets(printFile_, LayoutLetter(mode_), canvas, ownCharacters_);
}

void JobSheets::paint(int index, PrinterCanvas& canvas) const {
    if (index < 0 || index >= count()) throw std::out_of_range("no such sheet");
    // In landscape PCL, a first page of three groups gives spots 0 and 1 of that page; index 1
    // draws group 3 alone.
    const SheetSpot spot = spots_[static_cast<std::size_t>(index)];
    // Spots exist only for modes 0 to 7, so the else branch means 0 to 3.
    if (IsPclMode(mode_))
        PaintPclSheet(printFile_, LayoutLetter(mode_), legal_, duplex_, canvas, spot);
    else
        PrintWindowsSheet(printFile_, LayoutLetter(mode_), canvas, ownCharacters_, spot);
}

}  // namespace morvanta
