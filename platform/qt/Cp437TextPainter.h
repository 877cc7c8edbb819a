// SPDX-License-Identifier: MIT
// Code page 437 text drawn on a painter in a fixed-pitch font, as glyph runs laid out on the
// font's pitch and shaped once per font: report lines need no shaping, and spaces, the most
// common character, cost nothing. The printer canvas and the preview's sheets draw through it.
#pragma once

#include <memory>
#include <string_view>

class QFont;
class QPainter;
class QPoint;

namespace morvanta {

class Cp437TextPainter {
public:
    Cp437TextPainter();
    ~Cp437TextPainter();
    Cp437TextPainter(const Cp437TextPainter&) = delete;
    Cp437TextPainter& operator=(const Cp437TextPainter&) = delete;

    /// The font of the text from now on: `family` `points` tall, bold or not, its characters
    /// `charsPerInch` to the inch however narrow the face's own (0: the face's own pitch).
    void setFont(std::string_view family, double points, bool bold, double charsPerInch);
    /// Draws on `painter` from now on (nullptr: on none); its device has `resolution` pixels an
    /// inch. The font is set on it.
    void begin(QPainter* painter, int resolution);
    /// The current font's ascent on the painter, in device pixels.
    int ascent();
    /// Draws `text` with the left end of its baseline at `at`.
    void drawOnBaseline(QPoint at, std::string_view text);

private:
    struct Glyphs;
    // The glyphs of the current font on the painter's device, made once per font and painter.
    Glyphs& glyphs();

    QPainter* painter_ = nullptr;
    int resolution_ = 0;
    std::unique_ptr<QFont> font_;
    double pitch_ = 0;
    std::unique_ptr<Glyphs> glyphs_;
};

}  // namespace morvanta
