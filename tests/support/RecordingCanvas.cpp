// SPDX-License-Identifier: MIT
#include "tests/support/RecordingCanvas.h"

#include <cstdio>
#include <stdexcept>

#include "platform/PrinterError.h"

namespace morvanta::test {

// Turns printer calls into log entries and also keeps the drawn text, grouped by sheet.
// beginDocument and newPage each add a sheet, and the draw methods append to the last one with the
// font in force at that moment, so a font must be set before the text meant for it. Drawing,
// newPage and endDocument throw std::logic_error outside a document. Sheets, log and document
// count are not cleared between documents, so those of a second document follow the first's.
void RecordingCanvas::setOrientation(Orientation orientation) {
    orientation_ = orientation;
    log_.push_back(orientation == Orientation::Portrait ? "orientation:portrait" : "orientation:landscape");
}

// With the default sizes a portrait page is 4800 by 6360 and a landscape page 6360 by 4800.
int RecordingCanvas::pageWidth() const { return orientation_ == Orientation::Portrait ? width_ : height_; }
int RecordingCanvas::pageHeight() const { return orientation_ == Orientation::Portrait ? height_ : width_; }

void RecordingCanvas::beginDocument() {
    // The refusal comes before any change of state: no sheet, no count and no "begin" in the log.
    if (failOnBegin_) throw PrinterError("The printer refused the document.");
    if (inDocument_) throw std::logic_error("beginDocument inside a document");
    inDocument_ = true;
    ++documents_;
    sheets_.emplace_back();
    log_.push_back("begin");
}

void RecordingCanvas::newPage() {
    if (!inDocument_) throw std::logic_error("newPage outside a document");
    sheets_.emplace_back();
    log_.push_back("newPage");
}

void RecordingCanvas::endDocument() {
    if (!inDocument_) throw std::logic_error("endDocument outside a document");
    inDocument_ = false;
    log_.push_back("end");
}

// Unlike endDocument this accepts a call with no document open, and the sheets drawn so far stay
// readable.
void RecordingCanvas::abortDocument() noexcept {
    inDocument_ = false;
    log_.push_back("abort");
}

void RecordingCanvas::setFont(std::string_view family, int pointSize, bool bold) {
    font_ = family;
    pointSize_ = pointSize;
    bold_ = bold;
    log_.push_back("font:" + font_ + "/" + std::to_string(pointSize) + (bold ? "/bold" : ""));
}

void RecordingCanvas::setPaper(Paper paper) { log_.push_back(paper == Paper::Legal ? "paper:legal" : "paper:letter"); }

void RecordingCanvas::setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) {
    font_ = family;
    // A Draw holds whole points, so 8.5 is kept as 9; the log entry below keeps the exact "8.50".
    pointSize_ = static_cast<int>(points + 0.5);
    bold_ = bold;
    char text[64];
    std::snprintf(text, sizeof text, "/%.2f/%.2f", points, charsPerInch);
    log_.push_back("pitchfont:" + font_ + text + (bold ? "/bold" : ""));
}

void RecordingCanvas::drawTextOnBaseline(int x, int y, std::string_view text) {
    if (!inDocument_) throw std::logic_error("drawTextOnBaseline outside a document");
    sheets_.back().draws.push_back(Draw{x, y, std::string(text), font_, pointSize_, bold_, true});
    log_.push_back("baseline:" + std::to_string(x) + "," + std::to_string(y) + ":" + std::string(text));
}

void RecordingCanvas::drawText(int x, int y, std::string_view text) {
    if (!inDocument_) throw std::logic_error("drawText outside a document");
    sheets_.back().draws.push_back(Draw{x, y, std::string(text), font_, pointSize_, bold_});
    log_.push_back("text:" + std::to_string(x) + "," + std::to_string(y) + ":" + std::string(text));
}

}  // namespace morvanta::test
