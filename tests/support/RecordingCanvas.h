// SPDX-License-Identifier: MIT
// A printer canvas that records every call, so tests can check each sheet, font and position.
#pragma once

#include <string>
#include <vector>

#include "platform/PrinterCanvas.h"

namespace morvanta::test {

class RecordingCanvas : public PrinterCanvas {
public:
    struct Draw {
        int x;
        int y;
        std::string text;
        std::string font;
        int pointSize;
        bool bold;
        bool onBaseline = false;  ///< drawn by drawTextOnBaseline
    };
    struct Sheet {
        std::vector<Draw> draws;
    };

    /// Page sizes (device units) in portrait; landscape swaps them.
    RecordingCanvas(int portraitWidth = 4800, int portraitHeight = 6360, int resolution = 600)
        : width_(portraitWidth), height_(portraitHeight), resolution_(resolution) {}

    void setOrientation(Orientation orientation) override;
    int pageWidth() const override;
    int pageHeight() const override;
    int resolution() const override { return resolution_; }
    void setPaper(Paper paper) override;
    void beginDocument() override;
    void newPage() override;
    void endDocument() override;
    void abortDocument() noexcept override;
    void setFont(std::string_view family, int pointSize, bool bold) override;
    void setPitchFont(std::string_view family, double points, double charsPerInch, bool bold) override;
    void drawText(int x, int y, std::string_view text) override;
    void drawTextOnBaseline(int x, int y, std::string_view text) override;

    /// Every call in order, as "begin", "newPage", "end", "abort", "orientation:portrait",
    /// "paper:legal", "font:Courier New/7/bold", "pitchfont:Courier New/8.50/16.67/bold",
    /// "text:x,y:...", "baseline:x,y:..." for a compact check of the sequence.
    const std::vector<std::string>& log() const { return log_; }
    const std::vector<Sheet>& sheets() const { return sheets_; }
    Orientation orientation() const { return orientation_; }
    int documents() const { return documents_; }
    bool inDocument() const { return inDocument_; }

    /// Makes beginDocument throw PrinterError, as a printer that refuses would.
    void failOnBegin(bool fail) { failOnBegin_ = fail; }

private:
    int width_;
    int height_;
    int resolution_;
    Orientation orientation_ = Orientation::Portrait;
    std::string font_;
    int pointSize_ = 0;
    bool bold_ = false;
    bool inDocument_ = false;
    bool failOnBegin_ = false;
    int documents_ = 0;
    std::vector<Sheet> sheets_;
    std::vector<std::string> log_;
};

}  // namespace morvanta::test
