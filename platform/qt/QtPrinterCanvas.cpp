// SPDX-License-Identifier: MIT
// The printer canvas over QPrinter and QPainter.
#include "platform/qt/QtPrinterCanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include "platform/Cp437.h"
#include "platform/RawSpooler.h"

namespace morvanta {
namespace {

// Names the printer in messages: its queue, or the file it prints to.
std::string printerLabel(const QPrinter& printer) {
    QString name = printer.printerName();
    if (name.isEmpty()) name = printer.outputFileName();
    return name.toStdString();
}

}  // namespace

QtPrinterCanvas::QtPrinterCanvas(QPrinter& printer) : printer_(printer) {}

QtPrinterCanvas::~QtPrinterCanvas() {
    // A document still open here was never ended: withdraw it rather than print half of it.
    abortDocument();
}

void QtPrinterCanvas::setOrientation(Orientation orientation) {
    printer_.setPageOrientation(orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
}

int QtPrinterCanvas::pageWidth() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).width();
}

int QtPrinterCanvas::pageHeight() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

void QtPrinterCanvas::beginDocument() {
    abortDocument();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer_)) {
        throw PrinterError("The printer could not start the document. Printer: \"" +
                           printerLabel(printer_) + "\"");
    }
    painter_ = std::move(painter);
    if (font_) painter_->setFont(*font_);
    painter_->setPen(Qt::black);
}

void QtPrinterCanvas::newPage() {
    if (!painter_) throw PrinterError("The printer has no document open.");
    if (!printer_.newPage()) {
        throw PrinterError("The printer could not start a new sheet. Printer: \"" +
                           printerLabel(printer_) + "\"");
    }
}

void QtPrinterCanvas::endDocument() {
    if (!painter_) return;
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended || printer_.printerState() == QPrinter::Error) {
        throw PrinterError("The printer could not finish the document. Printer: \"" +
                           printerLabel(printer_) + "\"");
    }
}

void QtPrinterCanvas::abortDocument() noexcept {
    if (!painter_) return;
    printer_.abort();
    if (painter_->isActive()) painter_->end();
    painter_.reset();
}

void QtPrinterCanvas::setFont(std::string_view family, int pointSize, bool bold) {
    auto font = std::make_unique<QFont>(QString::fromUtf8(family.data(), qsizetype(family.size())),
                                        pointSize, bold ? QFont::Bold : QFont::Normal);
    font->setFixedPitch(true);
    font->setStyleHint(QFont::TypeWriter);
    font_ = std::move(font);
    if (painter_) painter_->setFont(*font_);
}

void QtPrinterCanvas::drawText(int x, int y, std::string_view text) {
    if (!painter_) throw PrinterError("The printer has no document open.");
    if (text.empty()) return;
    const std::u16string unicode = cp437ToUtf16(text);
    const QString line = QString::fromUtf16(unicode.data(), qsizetype(unicode.size()));
    // QPainter places text on its baseline; the canvas gives the top of the line.
    const int ascent = painter_->fontMetrics().ascent();
    painter_->drawText(QPoint(x, y + ascent), line);
}

}  // namespace morvanta
