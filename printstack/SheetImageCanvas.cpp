// SPDX-License-Identifier: MIT
#include "printstack/SheetImageCanvas.h"

#include <sys/mman.h>

#include <cmath>
#include <new>
#include <string>

#include <QPageSize>
#include <QPainter>

#include "platform/Cp437.h"
#include "platform/qt/Cp437TextPainter.h"

namespace morvanta {
namespace {

// Draws a document into a greyscale image of a chosen width and collects its text as lines beside
// it. Callers work in the printer's dots, which the painter scales down to image pixels. Paper and
// orientation change layout_, and must be set before beginDocument(), which sizes the image from
// it. endDocument() keeps the finished image, while abortDocument() drops an unfinished one.
constexpr double kMetresPerInch = 0.0254;

// Sheet images live in pages of their own, given back to the system the moment an image goes:
// the allocator would keep the freed room of images this size for the rest of the run.
struct ImagePages {
    void* at;
    std::size_t size;
};

// QImage calls this when the last copy sharing the pages goes; munmap needs the size, so it
// travels with the address.
void freeImagePages(void* info) {
    auto* pages = static_cast<ImagePages*>(info);
    ::munmap(pages->at, pages->size);
    delete pages;
}

QImage imageInOwnPages(int width, int height) {
    // One byte a pixel, each row padded to a multiple of 4: a width of 850 takes 852 bytes.
    const qsizetype perLine = (width + 3) & ~3;
    const auto size = static_cast<std::size_t>(perLine) * static_cast<std::size_t>(height);
    void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    return QImage(static_cast<uchar*>(at), width, height, perLine, QImage::Format_Grayscale8, freeImagePages,
                  new ImagePages{at, size});
}

}  // namespace

SheetImageCanvas::SheetImageCanvas(const QPageLayout& layout, int resolution)
    : layout_(layout), resolution_(resolution), text_(std::make_unique<Cp437TextPainter>()) {}

// The painter must end before the image it paints on is destroyed.
SheetImageCanvas::~SheetImageCanvas() { abortDocument(); }

QSize SheetImageCanvas::paperPixels() const { return layout_.fullRectPixels(resolution_).size(); }

void SheetImageCanvas::setOrientation(Orientation orientation) {
    layout_.setOrientation(orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int SheetImageCanvas::pageWidth() const { return layout_.paintRectPixels(resolution_).width(); }

int SheetImageCanvas::pageHeight() const { return layout_.paintRectPixels(resolution_).height(); }

// Full page mode drops the margins, so pageWidth() and pageHeight() then measure the whole sheet.
void SheetImageCanvas::setPaper(Paper paper) {
    layout_.setPageSize(QPageSize(paper == Paper::Legal ? QPageSize::Legal : QPageSize::Letter));
    layout_.setMode(QPageLayout::FullPageMode);
}

void SheetImageCanvas::beginDocument() {
    abortDocument();
    const QSize paper = paperPixels();
    // Letter at 600 dpi is 5100 by 6600 dots; a width of 850 gives a scale of 1/6 and a height of
    // 1100.
    const double scale = double(width_) / paper.width();
    const int height = std::max(1, int(std::lround(paper.height() * scale)));
    image_ = imageInOwnPages(width_, height);
    // Fonts are sized for the printer's resolution, as on the printer; the painter scales.
    const int dotsPerMetre = int(std::lround(resolution_ / kMetresPerInch));
    image_.setDotsPerMeterX(dotsPerMetre);
    image_.setDotsPerMeterY(dotsPerMetre);
    // The mapped pages start as zeros, which is black in this format.
    image_.fill(Qt::white);
    lines_.clear();
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::TextAntialiasing);
    painter_->scale(scale, scale);
    painter_->translate(layout_.paintRectPixels(resolution_).topLeft());
    painter_->setPen(Qt::black);
    text_->begin(painter_.get(), resolution_);
}

void SheetImageCanvas::endDocument() {
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    // Detaches the text painter from the QPainter just deleted.
    text_->begin(nullptr, 0);
}

void SheetImageCanvas::abortDocument() noexcept {
    // With no painter there is nothing unfinished, so an image already completed is kept.
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    text_->begin(nullptr, 0);
    image_ = QImage();
}

void SheetImageCanvas::setFont(std::string_view family, int pointSize, bool bold) {
    text_->setFont(family, pointSize, bold, 0);
}

void SheetImageCanvas::setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) {
    text_->setFont(family, points, bold, charsPerInch);
}

void SheetImageCanvas::drawText(int x, int y, std::string_view text) {
    if (!painter_ || text.empty()) return;
    // Here y is the top of the text: y 100 with an ascent of 30 puts the baseline at 130.
    text_->drawOnBaseline(QPoint(x, y + text_->ascent()), text);
    lines_ << QString::fromStdU16String(cp437ToUtf16(text));
}

void SheetImageCanvas::drawTextOnBaseline(int x, int y, std::string_view text) {
    if (!painter_ || text.empty()) return;
    text_->drawOnBaseline(QPoint(x, y), text);
    lines_ << QString::fromStdU16String(cp437ToUtf16(text));
}

}  // namespace morvanta
