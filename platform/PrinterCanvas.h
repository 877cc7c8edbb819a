// SPDX-License-Identifier: MIT
// The printer the layouts draw on: orientation, page size in device units, documents and
// sheets, a font, and text at a position. One implementation drives the real printer; tests
// record every call.
#pragma once

#include <string_view>

#include "platform/PrinterError.h"

namespace morvanta {

class PrinterCanvas {
public:
    enum class Orientation { Portrait, Landscape };
    enum class Paper { Letter, Legal };

    virtual ~PrinterCanvas() = default;

    /// Takes effect for the next document; page sizes are read after it.
    virtual void setOrientation(Orientation orientation) = 0;
    /// Width and height of the printable area in device units (printer pixels).
    virtual int pageWidth() const = 0;
    virtual int pageHeight() const = 0;
    /// Device units per inch.
    virtual int resolution() const = 0;
    /// For a page laid out as a printer language does: this paper from the next document on,
    /// and positions measured from its top-left corner instead of the printable area's.
    virtual void setPaper(Paper paper) = 0;

    /// Begins a document on its first sheet; throws PrinterError when the printer refuses.
    virtual void beginDocument() = 0;
    virtual void newPage() = 0;
    virtual void endDocument() = 0;
    /// Ends a begun document after a failure, without throwing.
    virtual void abortDocument() noexcept = 0;

    virtual void setFont(std::string_view family, int pointSize, bool bold) = 0;
    /// A fixed-pitch font `points` tall, its characters `charsPerInch` to the inch however
    /// narrow the face's own: a printer font given by its height and pitch.
    virtual void setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) = 0;
    /// Draws code page 437 text with its top-left corner at (x, y), in device units.
    virtual void drawText(int x, int y, std::string_view text) = 0;
    /// Draws code page 437 text with the left end of its baseline at (x, y), as a printer
    /// language places a line.
    virtual void drawTextOnBaseline(int x, int y, std::string_view text) = 0;
};

}  // namespace morvanta
