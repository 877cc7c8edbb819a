// SPDX-License-Identifier: MIT
#include "platform/qt/Cp437TextPainter.h"

#include <array>
#include <string>

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QVarLengthArray>

#include "platform/Cp437.h"

namespace morvanta {

struct Cp437TextPainter::Glyphs {
    QRawFont font;
    std::array<quint32, 256> index{};  // glyph of each code page 437 byte; 0 when the font has none
    qreal advance = 0;                 // the face's fixed pitch, in device pixels
    qreal stretch = 1;                 // drawn this much wider, for a pitch asked for
    int ascent = 0;
    bool usable = false;  // a fixed-pitch font whose glyphs were found
};

Cp437TextPainter::Cp437TextPainter() = default;
Cp437TextPainter::~Cp437TextPainter() = default;

void Cp437TextPainter::setFont(std::string_view family, double points, bool bold, double charsPerInch) {
    auto font = std::make_unique<QFont>(QString::fromUtf8(family.data(), qsizetype(family.size())), 10,
                                        bold ? QFont::Bold : QFont::Normal);
    font->setPointSizeF(points);
    font->setFixedPitch(true);
    font->setStyleHint(QFont::TypeWriter);
    font_ = std::move(font);
    pitch_ = charsPerInch;
    glyphs_.reset();
    if (painter_) painter_->setFont(*font_);
}

void Cp437TextPainter::begin(QPainter* painter, int resolution) {
    painter_ = painter;
    resolution_ = resolution;
    glyphs_.reset();
    if (painter_ && font_) painter_->setFont(*font_);
}

int Cp437TextPainter::ascent() { return glyphs().ascent; }

Cp437TextPainter::Glyphs& Cp437TextPainter::glyphs() {
    if (glyphs_) return *glyphs_;
    auto made = std::make_unique<Glyphs>();
    // The painter's font is the one resolved for its device's resolution.
    made->font = QRawFont::fromFont(painter_->font());
    made->ascent = painter_->fontMetrics().ascent();
    if (made->font.isValid()) {
        for (int b = 0; b < 256; ++b) {
            const char16_t c = cp437ToUnicode(static_cast<unsigned char>(b));
            const QList<quint32> found = made->font.glyphIndexesForString(QString(QChar(c)));
            made->index[static_cast<std::size_t>(b)] = found.size() == 1 ? found.front() : 0;
        }
        const quint32 m = made->index['M'];
        const QList<QPointF> advances = made->font.advancesForGlyphIndexes(QList<quint32>{m, made->index['i']});
        made->advance = advances.size() == 2 ? advances[0].x() : 0;
        made->usable = m != 0 && made->advance > 0 && advances[1].x() == made->advance;
        if (made->usable && pitch_ > 0) made->stretch = resolution_ / pitch_ / made->advance;
    }
    glyphs_ = std::move(made);
    return *glyphs_;
}

void Cp437TextPainter::drawOnBaseline(QPoint at, std::string_view text) {
    Glyphs& g = glyphs();
    // A pitch narrower than the face's own: the face drawn narrower to match it.
    const bool stretched = g.stretch != 1;
    QPoint baseline = at;
    if (stretched) {
        painter_->save();
        painter_->translate(at);
        painter_->scale(g.stretch, 1);
        baseline = QPoint(0, 0);
    }
    bool plain = g.usable;
    for (std::size_t i = 0; i < text.size() && plain; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A tab or a character the font lacks is left to the text layout, as before.
        plain = byte == ' ' || (g.index[byte] != 0 && byte != '\t');
    }
    if (plain) {
        QVarLengthArray<quint32, 128> indexes;
        QVarLengthArray<QPointF, 128> positions;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == ' ') continue;
            indexes.append(g.index[byte]);
            positions.append(QPointF(g.advance * qreal(i), 0));
        }
        if (!indexes.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(g.font);
            run.setRawData(indexes.constData(), positions.constData(), int(indexes.size()));
            painter_->drawGlyphRun(baseline, run);
        }
    } else {
        const std::u16string unicode = cp437ToUtf16(text);
        painter_->drawText(baseline, QString::fromUtf16(unicode.data(), qsizetype(unicode.size())));
    }
    if (stretched) painter_->restore();
}

}  // namespace morvanta
