// SPDX-License-Identifier: MIT
// The box drawing and block glyphs of the viewer, drawn to fill their character cells exactly so
// that they join without a seam at every zoom and scale. The font's own glyphs of them are laid
// out a fraction of a pixel shorter than a line at many sizes; these are the same outlines,
// stretched to the cell and its edges put on whole device pixels.
#pragma once

#include <QHash>
#include <QPainterPath>
#include <QSyntaxHighlighter>

class QPainter;

namespace morvanta {

/// Leaves the font's own drawing of the cell glyphs out of a document (they are drawn clear), so
/// that paint() draws them alone.
class TCellGlyphs : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit TCellGlyphs(QTextDocument* document);

    /// A box drawing or block element character.
    static bool isCellGlyph(QChar c);

    /// Draws `c` in `font` and `color` to fill `cell` (in the painter's logical pixels), its edges
    /// on whole pixels of a device with `pixelRatio` device pixels a logical one.
    void paint(QPainter& painter, const QFont& font, const QColor& color, QChar c, const QRectF& cell,
               qreal pixelRatio);

protected:
    void highlightBlock(const QString& text) override;

private:
    /// The outline of `c` in `font`, in a cell of one by one.
    const QPainterPath& outlineOf(QChar c, const QFont& font);

    QFont font_;
    QHash<char16_t, QPainterPath> outlines_;  // for font_, in cells of one by one
};

}  // namespace morvanta
