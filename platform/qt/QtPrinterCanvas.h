// SPDX-License-Identifier: MIT
// The printer canvas over a real Qt printer: page sizes in the printer's device pixels, one
// painter per document, code page 437 text converted for drawing.
#pragma once

#include <memory>
#include <string_view>

#include "platform/PrinterCanvas.h"

class QPrinter;
class QPainter;

namespace morvanta {

class Cp437TextPainter;

class QtPrinterCanvas : public PrinterCanvas {
public:
    /// Draws on `printer`, which must outlive the canvas.
    explicit QtPrinterCanvas(QPrinter& printer);
    ~QtPrinterCanvas() override;
    QtPrinterCanvas(const QtPrinterCanvas&) = delete;
    QtPrinterCanvas& operator=(const QtPrinterCanvas&) = delete;

    void setOrientation(Orientation orientation) override;
    int pageWidth() const override;
    int pageHeight() const override;
    int resolution() const override;
    /// Sets the page size and draws from the paper's corner (full-page mode).
    void setPaper(Paper paper) override;

    void beginDocument() override;
    void newPage() override;
    void endDocument() override;
    void abortDocument() noexcept override;

    void setFont(std::string_view family, int pointSize, bool bold) override;
    void setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) override;
    void drawText(int x, int y, std::string_view text) override;
    void drawTextOnBaseline(int x, int y, std::string_view text) override;

private:
    QPrinter& printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Cp437TextPainter> text_;  ///< keeps the font for a document begun after setFont
};

}  // namespace morvanta
