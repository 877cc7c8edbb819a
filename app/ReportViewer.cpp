// SPDX-License-Identifier: MIT
#include "app/ReportViewer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QScrollBar>
#include <QTextBlock>

namespace morvanta {
namespace {

QTextCharFormat markFormat(const QColor& background) {
    QTextCharFormat format;
    format.setBackground(background);
    return format;
}

}  // namespace

// Both moving the cursor and scrolling change what place is on show, so either one is passed on as
// placeChanged and a listener needs only that one signal.
TReportViewer::TReportViewer(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Read-only, yet the keyboard moves a cursor: Ctrl+Home, Ctrl+End and the arrows work.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TReportViewer::placeChanged);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TReportViewer::placeChanged);
    cellGlyphs_ = new TCellGlyphs(document());
}

// The text is moved into text_ first and shown_ is built from that member, since lineText is spent
// by then. Marks hold cursors and positions that belong to the old text, so all three sets are
// dropped here and have to be set again for the new report.
void TReportViewer::showReport(std::string lineText) {
    text_ = std::move(lineText);
    showsReport_ = true;
    shown_ = TShownText(text_);
    findMarks_.clear();
    watchMarks_.clear();
    notes_.clear();
    noteMarks_.clear();
    setExtraSelections({});
    // showNote() may have left wrapping on, and a report's columns line up only without it.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setPlainText(QString::fromStdU16String(shown_.text()));
}

// Clearing showsReport_ makes lineCount() give 0 and lets cursorAt() and offsetAt() use columns
// and positions as they come, without mapping them through shown_.
void TReportViewer::showNote(const QString& text) {
    text_.clear();
    showsReport_ = false;
    shown_ = TShownText();
    findMarks_.clear();
    watchMarks_.clear();
    notes_.clear();
    noteMarks_.clear();
    setExtraSelections({});
    // A note is read, not laid out in columns: it wraps at the viewer's width.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setPlainText(text);
}

std::size_t TReportViewer::lineCount() const { return showsReport_ ? CountLines(text_) : 0; }

// Turns a place in the report into a selection in the document, whose block numbers are the
// report's line numbers. The anchor goes to the match's start and the cursor to its end. A line
// that does not exist gives a cursor at the document's start with nothing selected.
QTextCursor TReportViewer::cursorAt(std::size_t line, std::size_t column, std::size_t length) const {
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(line));
    QTextCursor cursor(document());
    if (!block.isValid()) return cursor;
    // A block's length counts its line separator, so the last usable column is one less. A line of
    // 10 characters has length 11 and last 10: where columns map one to one, a match at 8 of
    // length 5 selects 8 to 10 and does not run into the next line.
    const int last = block.length() - 1;
    const auto at = [&](std::size_t shown) {
        return block.position() + static_cast<int>(std::min(shown, static_cast<std::size_t>(last)));
    };
    cursor.setPosition(at(showsReport_ ? shown_.shownColumn(line, column) : column));
    cursor.setPosition(at(showsReport_ ? shown_.shownEnd(line, column + length) : column + length),
                       QTextCursor::KeepAnchor);
    return cursor;
}

// The way back from cursorAt(): a document position becomes the offset of its line plus the byte
// column within that line. With a note on show the position itself is returned, and a negative one
// becomes 0.
std::size_t TReportViewer::offsetAt(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || !showsReport_) return static_cast<std::size_t>(std::max(0, position));
    const auto line = static_cast<std::size_t>(block.blockNumber());
    return shown_.lineOffset(line) + shown_.byteColumn(line, static_cast<std::size_t>(position - block.position()));
}

// Without a selection this equals selectionEndOffset(), both being the cursor's place.
std::size_t TReportViewer::selectionStartOffset() const { return offsetAt(textCursor().selectionStart()); }

std::size_t TReportViewer::selectionEndOffset() const { return offsetAt(textCursor().selectionEnd()); }

std::size_t TReportViewer::lineOffset(std::size_t line) const { return shown_.lineOffset(line); }

void TReportViewer::setFindMatches(const std::vector<TextMatch>& matches, std::size_t length, std::size_t current) {
    findMarks_.clear();
    const QTextCharFormat all = markFormat(QColor(255, 236, 139));
    const QTextCharFormat strong = markFormat(QColor(255, 150, 50));
    // The current match is always among the highlighted ones, however many there are.
    const std::size_t first = current < matches.size() && current >= kMaxHighlights ? current - kMaxHighlights / 2 : 0;
    // At most kMaxHighlights matches are marked, in a window around the current one once it lies
    // past the first such batch. If the limit were 100, current 99 would mark 0 to 99 and current
    // 250 would mark 200 to 299. A current beyond the matches starts at 0 and marks none as the
    // strong one.
    const std::size_t last = std::min(matches.size(), first + kMaxHighlights);
    for (std::size_t i = first; i < last; ++i) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = cursorAt(matches[i].line, matches[i].column, length);
        mark.format = i == current ? strong : all;
        findMarks_.append(mark);
    }
    applySelections();
}

void TReportViewer::clearFindMatches() {
    findMarks_.clear();
    applySelections();
}

// Unlike the find's matches, each mark brings its own length, and beyond kMaxHighlights the later
// ones are simply not drawn.
void TReportViewer::setWatchMarks(const std::vector<WatchMatch>& marks) {
    watchMarks_.clear();
    QTextCharFormat format = markFormat(QColor(190, 225, 255));
    format.setFontUnderline(true);
    for (std::size_t i = 0; i < marks.size() && i < kMaxHighlights; ++i) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = cursorAt(marks[i].at.line, marks[i].at.column, marks[i].length);
        mark.format = format;
        watchMarks_.append(mark);
    }
    applySelections();
}

void TReportViewer::setNoteMarks(std::vector<NoteMark> marks) {
    // The full set is kept even though only the first kMaxHighlights are drawn, so notesAt() still
    // answers for the rest.
    notes_ = std::move(marks);
    noteMarks_.clear();
    QTextCharFormat format = markFormat(QColor(205, 240, 200));
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    for (std::size_t i = 0; i < notes_.size() && i < kMaxHighlights; ++i) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = cursorAt(notes_[i].line, notes_[i].column, notes_[i].length);
        mark.format = format;
        noteMarks_.append(mark);
    }
    applySelections();
}

// Columns here are bytes of the report's line, and a mark's end is exclusive: column 5 with length
// 3 covers 5, 6 and 7. Where marks overlap, the first in the list wins.
QString TReportViewer::notesAt(std::size_t line, std::size_t column) const {
    for (const NoteMark& mark : notes_)
        if (mark.line == line && column >= mark.column && column < mark.column + mark.length) return mark.notes;
    return {};
}

bool TReportViewer::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !notes_.empty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QTextCursor at = cursorForPosition(help->pos());
        const auto line = static_cast<std::size_t>(at.blockNumber());
        // The cursor counts shown characters while the marks count bytes, so the column is
        // converted before the lookup.
        const QString notes = notesAt(line, shown_.byteColumn(line, static_cast<std::size_t>(at.positionInBlock())));
        if (notes.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), notes, viewport());
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

// The watched names over the noted ones, a find's matches over both.
void TReportViewer::applySelections() { setExtraSelections(noteMarks_ + watchMarks_ + findMarks_); }

// Setting the cursor signals only when it really moves; the explicit signal also covers a jump to
// the place already current.
void TReportViewer::goToMatch(std::size_t line, std::size_t column, std::size_t length) {
    setTextCursor(cursorAt(line, column, length));
    centerCursor();
    emit placeChanged();
}

void TReportViewer::goToLine(std::size_t line, std::size_t context) {
    const QTextBlock block = document()->findBlockByNumber(static_cast<int>(line));
    if (!block.isValid()) return;
    // The lines just above that belong with it (a framed race box, say) come into view as well.
    QTextBlock top = block;
    for (std::size_t i = 0; i < context && top.previous().isValid() && !top.previous().text().trimmed().isEmpty(); ++i)
        top = top.previous();
    setTextCursor(QTextCursor(block));
    // Done after setTextCursor(), which may scroll by itself to reveal the cursor; this value has
    // the last word.
    verticalScrollBar()->setValue(top.firstLineNumber());
    emit placeChanged();
}

std::size_t TReportViewer::topLine() const {
    return static_cast<std::size_t>(std::max(0, firstVisibleBlock().blockNumber()));
}

// The cursor's line counts only while the middle of the cursor is in view; once it is scrolled
// away, the top visible line stands in.
std::size_t TReportViewer::shownLine() const {
    const QRect cursor = cursorRect();
    if (viewport()->rect().contains(cursor.center())) return static_cast<std::size_t>(textCursor().blockNumber());
    return static_cast<std::size_t>(std::max(0, firstVisibleBlock().blockNumber()));
}

void TReportViewer::setZoom(int steps) {
    steps = std::clamp(steps, -kBasePointSize / 2, 20);
    QFont f = font();
    f.setPointSize(kBasePointSize + steps);
    setFont(f);
    // The font is applied even when the step is unchanged, but zoomChanged is sent only for a real
    // change, so a control that sets the zoom in reply does not loop.
    if (steps == zoom_) return;
    zoom_ = steps;
    emit zoomChanged(zoom_);
}

void TReportViewer::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const qreal pixelRatio = viewport()->devicePixelRatioF();
    const QTextCursor selection = textCursor();
    const QColor text = palette().color(QPalette::Text);
    const QRect dirty = event->rect();
    // The box drawing and blocks of the lines in view, each filling its cell; a selected one is
    // left to the selection's own drawing.
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        // Blocks run downwards, so nothing after this one can touch the area to repaint.
        if (box.top() > dirty.bottom()) break;
        if (box.bottom() < dirty.top() || !block.layout() || block.layout()->lineCount() == 0) continue;
        const QString line = block.text();
        const QTextLine layoutLine = block.layout()->lineAt(0);
        for (int i = 0; i < line.size(); ++i) {
            if (!TCellGlyphs::isCellGlyph(line[i])) continue;
            const int at = block.position() + i;
            if (selection.hasSelection() && at >= selection.selectionStart() && at < selection.selectionEnd()) continue;
            // The cell reaches from this character's left edge to the next one's and over the
            // block's full height, so neighbouring glyphs meet without gaps.
            const QRectF cell(QPointF(box.left() + layoutLine.cursorToX(i), box.top()),
                              QPointF(box.left() + layoutLine.cursorToX(i + 1), box.bottom()));
            cellGlyphs_->paint(painter, font(), text, line[i], cell, pixelRatio);
        }
    }
    const std::vector<std::size_t>& pageBreakLines = shown_.pageBreakLines();
    if (pageBreakLines.empty()) return;
    // A thin rule above each line that holds a page-break byte, where the printer starts a page.
    painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
    const int top = firstVisibleBlock().blockNumber();
    const auto from = std::lower_bound(pageBreakLines.begin(), pageBreakLines.end(), static_cast<std::size_t>(top));
    for (auto it = from; it != pageBreakLines.end(); ++it) {
        const QTextBlock block = document()->findBlockByNumber(static_cast<int>(*it));
        const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
        if (box.top() > viewport()->height()) break;
        // The half pixel centres the one-pixel pen on a pixel row.
        painter.drawLine(QPointF(0, box.top() + 0.5), QPointF(viewport()->width(), box.top() + 0.5));
    }
}

}  // namespace morvanta
