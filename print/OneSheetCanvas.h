// SPDX-License-Identifier: MIT
// A canvas that passes on one sheet of a run and none of the others: a run of one page drawn
// through it puts just the sheet wanted on the canvas beneath, as a document of its own.
#pragma once

#include "platform/PrinterCanvas.h"

namespace morvanta {

class OneSheetCanvas final : public PrinterCanvas {
public:
    /// Passes on sheet `wanted` (0 for the run's first) to `canvas`.
    OneSheetCanvas(PrinterCanvas& canvas, int wanted) : canvas_(canvas), wanted_(wanted) {}

    void setOrientation(Orientation orientation) override { canvas_.setOrientation(orientation); }
    int pageWidth() const override { return canvas_.pageWidth(); }
    int pageHeight() const override { return canvas_.pageHeight(); }
    int resolution() const override { return canvas_.resolution(); }
    void setPaper(Paper paper) override { canvas_.setPaper(paper); }
    void beginDocument() override {
        sheet_ = 0;
        canvas_.beginDocument();
    }
    void newPage() override { ++sheet_; }
    void endDocument() override { canvas_.endDocument(); }
    void abortDocument() noexcept override { canvas_.abortDocument(); }
    void setFont(std::string_view family, int pointSize, bool bold) override {
        canvas_.setFont(family, pointSize, bold);
    }
    void setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) override {
        canvas_.setPitchFont(family, points, charsPerInch, bold);
    }
    void drawText(int x, int y, std::string_view text) override {
        if (sheet_ == wanted_) canvas_.drawText(x, y, text);
    }
    void drawTextOnBaseline(int x, int y, std::string_view text) override {
        if (sheet_ == wanted_) canvas_.drawTextOnBaseline(x, y, text);
    }

private:
    PrinterCanvas& canvas_;
    int wanted_;
    int sheet_ = 0;
};

}  // namespace morvanta
