// SPDX-License-Identifier: MIT
#include "app/CellGlyphs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCharFormat>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace morvanta {
namespace {

qreal snapped(qreal logical, qreal pixelRatio) { return std::round(logical * pixelRatio) / pixelRatio; }

}  // namespace

TCellGlyphs::TCellGlyphs(QTextDocument* document) : QSyntaxHighlighter(document) {}

bool TCellGlyphs::isCellGlyph(QChar c) { return c.unicode() >= 0x2500 && c.unicode() <= 0x259F; }

void TCellGlyphs::highlightBlock(const QString& text) {
    QTextCharFormat clear;
    clear.setForeground(Qt::transparent);
    for (qsizetype i = 0; i < text.size();) {
        if (!isCellGlyph(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && isCellGlyph(text[end])) ++end;
        setFormat(static_cast<int>(i), static_cast<int>(end - i), clear);
        i = end;
    }
}

const QPainterPath& TCellGlyphs::outlineOf(QChar c, const QFont& font) {
    if (font != font_) {
        font_ = font;
        outlines_.clear();
    }
    auto outline = outlines_.find(c.unicode());
    if (outline == outlines_.end()) {
        // The font's cell: its advance wide, from its ascent to its descent, which is where the
        // full block's outline runs; scaled to a cell of one by one.
        const QFontMetricsF metrics(font);
        QPainterPath path;
        path.addText(0, metrics.ascent(), font, QString(c));
        QPainterPath block;
        block.addText(0, metrics.ascent(), font, QString(QChar(0x2588)));
        const QRectF box = block.boundingRect();
        const QRectF design(0, box.height() > 0 ? box.top() : 0, metrics.horizontalAdvance(QChar(0x2588)),
                            box.height() > 0 ? box.height() : metrics.height());
        QTransform toUnit;
        toUnit.scale(1 / design.width(), 1 / design.height());
        toUnit.translate(-design.left(), -design.top());
        outline = outlines_.insert(c.unicode(), toUnit.map(path));
    }
    return *outline;
}

void TCellGlyphs::paint(QPainter& painter, const QFont& font, const QColor& color, QChar c, const QRectF& cell,
                        qreal pixelRatio) {
    const QRectF snappedCell(QPointF(snapped(cell.left(), pixelRatio), snapped(cell.top(), pixelRatio)),
                             QPointF(snapped(cell.right(), pixelRatio), snapped(cell.bottom(), pixelRatio)));
    QTransform toCell;
    toCell.translate(snappedCell.left(), snappedCell.top());
    toCell.scale(snappedCell.width(), snappedCell.height());
    const QRectF stem = toCell.map(outlineOf(QChar(0x2502), font)).boundingRect();
    const QRectF bar = toCell.map(outlineOf(QChar(0x2500), font)).boundingRect();
    const qreal thinnest = std::min(stem.width(), bar.height()) * pixelRatio;
    const QPainterPath shape = toCell.map(outlineOf(c, font));
    // Antialiased, as the font's glyphs are; a light line thinner than a device pixel, which
    // would be a faint grey, has every edge moved out to make it one pixel thick.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(shape, color);
    if (thinnest > 0 && thinnest < 1) painter.strokePath(shape, QPen(color, (1 - thinnest) / pixelRatio));
    painter.restore();
}

}  // namespace morvanta
