// SPDX-License-Identifier: MIT
// The printer canvas over QPrinter and QPainter. A printer that is a print queue hands its
// finished document to CUPS when the painter ends; the canvas checks the queue before a
// document and the server's answer after it, so a lost document is an error, not a success.
// Text is drawn as glyph runs laid out on the font's fixed pitch, shaped once per font: report
// lines need no shaping, and spaces, the most common character, cost nothing on the page.
#include "platform/qt/QtPrinterCanvas.h"

#include <array>
#include <string>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QVarLengthArray>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <cups/cups.h>

#include "platform/Cp437.h"
#include "platform/PrinterError.h"
#include "platform/qt/CupsReason.h"
#include "platform/qt/Cp437TextPainter.h"

namespace morvanta {
namespace {

bool isQueue(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

// The queue without an instance suffix ("Laser/duplex" is a set of options for "Laser").
std::string queueName(const QPrinter& printer) {
    return printer.printerName().section(QLatin1Char('/'), 0, 0).toStdString();
}

// Names the printer in messages: its queue, or the file it prints to.
std::string printerLabel(const QPrinter& printer) {
    QString name = printer.printerName();
    if (name.isEmpty()) name = printer.outputFileName();
    return "\"" + name.toStdString() + "\"";
}

bool cupsFailed() { return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE; }

// Asks the server for the queue; leaves the answer in cupsLastError(). True when it exists.
bool probeQueue(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    return !cupsFailed();
}

constexpr auto kDocumentName = "Morvanta";

}  // namespace

QtPrinterCanvas::QtPrinterCanvas(QPrinter& printer) : printer_(printer), text_(std::make_unique<Cp437TextPainter>()) {}

QtPrinterCanvas::~QtPrinterCanvas() {
    // A document still open here was never ended: withdraw it rather than print half of it.
    abortDocument();
}

void QtPrinterCanvas::setOrientation(Orientation orientation) {
    printer_.setPageOrientation(orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

int QtPrinterCanvas::pageWidth() const { return printer_.pageLayout().paintRectPixels(printer_.resolution()).width(); }

int QtPrinterCanvas::pageHeight() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

int QtPrinterCanvas::resolution() const { return printer_.resolution(); }

void QtPrinterCanvas::setPaper(Paper paper) {
    printer_.setPageSize(QPageSize(paper == Paper::Legal ? QPageSize::Legal : QPageSize::Letter));
    printer_.setFullPage(true);
}

void QtPrinterCanvas::beginDocument() {
    abortDocument();
    // Qt would draw the whole document and drop it silently at the end if the queue is gone.
    if (isQueue(printer_) && !probeQueue(queueName(printer_))) {
        throw PrinterError("The printer " + printerLabel(printer_) +
                           " is not available: " + CupsFailureReason(queueName(printer_)));
    }
    // Without a queue or a file there is nothing to print to: with the print server down Qt
    // knows no printer at all.
    if (printer_.printerName().isEmpty() && printer_.outputFileName().isEmpty()) {
        const std::string unreachable = PrintServerUnreachable();
        throw PrinterError(
            "The document could not be started: " +
            (unreachable.empty() ? std::string("no printer is selected") : "no printer is known, " + unreachable) +
            ".");
    }
    printer_.setDocName(QString::fromLatin1(kDocumentName));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer_)) {
        throw PrinterError("The printer " + printerLabel(printer_) + " could not start the document.");
    }
    painter_ = std::move(painter);
    text_->begin(painter_.get(), printer_.resolution());
    painter_->setPen(Qt::black);
}

void QtPrinterCanvas::newPage() {
    if (!painter_) throw PrinterError("The printer has no document open.");
    if (!printer_.newPage()) {
        throw PrinterError("The printer " + printerLabel(printer_) + " could not start a new sheet.");
    }
}

void QtPrinterCanvas::endDocument() {
    if (!painter_) return;
    const bool queue = isQueue(printer_);
    // A fresh answer for the submission at end() to replace: without one, an old error or an
    // old success would speak for it.
    if (queue) probeQueue(queueName(printer_));
    const bool ended = painter_->end();
    painter_.reset();
    text_->begin(nullptr, 0);
    if (!ended || printer_.printerState() == QPrinter::Error) {
        throw PrinterError("The printer " + printerLabel(printer_) + " could not finish the document.");
    }
    if (queue && cupsFailed()) {
        throw PrinterError("The printer " + printerLabel(printer_) +
                           " did not accept the document: " + CupsFailureReason(queueName(printer_)));
    }
}

void QtPrinterCanvas::abortDocument() noexcept {
    if (!painter_) return;
    try {
        if (isQueue(printer_)) {
            // Qt cannot drop a queue's document: it hands it to the print server when the
            // painter ends. Pointed at no server for that moment (a path that is no socket),
            // the hand-over fails at once and Qt removes its file, so nothing of the document
            // reaches a spool, where even a cancelled job's files would be kept.
            struct NoServer {
                const std::string server = cupsServer();  // this thread's, restored after
                NoServer() { cupsSetServer("/dev/null"); }
                ~NoServer() { cupsSetServer(server.c_str()); }
            } noServer;
            painter_->end();
        } else {
            const QString file = printer_.outputFileName();
            printer_.abort();
            if (painter_->isActive()) painter_->end();
            // A file holding part of a document would pass for the whole of it.
            if (!file.isEmpty()) QFile::remove(file);
        }
    } catch (...) {
    }
    painter_.reset();
    text_->begin(nullptr, 0);
}

void QtPrinterCanvas::setFont(std::string_view family, int pointSize, bool bold) {
    text_->setFont(family, pointSize, bold, 0);
}

void QtPrinterCanvas::setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) {
    text_->setFont(family, points, bold, charsPerInch);
}

void QtPrinterCanvas::drawText(int x, int y, std::string_view text) {
    if (!painter_) throw PrinterError("The printer has no document open.");
    if (text.empty()) return;
    // QPainter places text on its baseline; the canvas gives the top of the line.
    text_->drawOnBaseline(QPoint(x, y + text_->ascent()), text);
}

void QtPrinterCanvas::drawTextOnBaseline(int x, int y, std::string_view text) {
    if (!painter_) throw PrinterError("The printer has no document open.");
    if (text.empty()) return;
    text_->drawOnBaseline(QPoint(x, y), text);
}

}  // namespace morvanta
