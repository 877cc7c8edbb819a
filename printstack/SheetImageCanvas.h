// SPDX-License-Identifier: MIT
// A printer canvas that draws one sheet into an image: the program printer's paper and page
// layout at its resolution, scaled to the image's width, black text on white. The preview draws
// its sheets through it, on worker threads, with the same layout code that prints them.
#pragma once

#include <memory>
#include <string_view>

#include <QImage>
#include <QPageLayout>
#include <QStringList>

#include "platform/PrinterCanvas.h"

class QPainter;

namespace morvanta {

class Cp437TextPainter;

class SheetImageCanvas final : public PrinterCanvas {
public:
    /// Sheets on paper laid out as `layout`, positions in pixels of `resolution` an inch.
    SheetImageCanvas(const QPageLayout& layout, int resolution);
    ~SheetImageCanvas() override;

    /// The next document's image is `width` pixels across the paper.
    void setImageWidth(int width) { width_ = width; }
    /// The paper, in printer pixels, as the layout set it up.
    QSize paperPixels() const;
    /// The last document's image and the lines drawn on it (as a person reads them), in the
    /// order drawn.
    QImage takeImage() { return std::move(image_); }
    QStringList takeLines() { return std::move(lines_); }

    void setOrientation(Orientation orientation) override;
    int pageWidth() const override;
    int pageHeight() const override;
    int resolution() const override { return resolution_; }
    void setPaper(Paper paper) override;
    void beginDocument() override;
    /// The canvas draws one sheet a document: a second sheet is drawn over the first.
    void newPage() override {}
    void endDocument() override;
    void abortDocument() noexcept override;
    void setFont(std::string_view family, int pointSize, bool bold) override;
    void setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) override;
    void drawText(int x, int y, std::string_view text) override;
    void drawTextOnBaseline(int x, int y, std::string_view text) override;

private:
    QPageLayout layout_;
    int resolution_;
    int width_ = 800;
    QImage image_;
    QStringList lines_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<Cp437TextPainter> text_;
};

}  // namespace morvanta
