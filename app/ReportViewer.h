// SPDX-License-Identifier: MIT
// The viewer: a report in the fixed-pitch OEM font, read-only, with the matches of a find and
// the watched names highlighted, a zoom, and no character for the page-break bytes that open each
// report (a thin rule above the line instead; the files keep their bytes).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <QPlainTextEdit>

#include "app/CellGlyphs.h"
#include "app/ShownText.h"
#include "search/TextSearch.h"
#include "search/WatchList.h"

namespace morvanta {

class TReportViewer : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TReportViewer(QWidget* parent = nullptr);

    /// Shows report text in line form (code page 437 bytes, each line followed by LF). Line n of
    /// the text is block n of the view; lines, columns and offsets below count the text's bytes.
    void showReport(std::string lineText);
    /// Shows a note that is no report (the ruler before the first report, a hint).
    void showNote(const QString& text);
    /// The report on show in line form; empty while a note is shown.
    const std::string& reportText() const noexcept { return text_; }
    bool showsReport() const noexcept { return showsReport_; }
    std::size_t lineCount() const;

    /// Highlights the matches of a find, `current` (an index into them, or SIZE_MAX) the
    /// strongest; each is `length` bytes long.
    void setFindMatches(const std::vector<TextMatch>& matches, std::size_t length, std::size_t current);
    void clearFindMatches();
    /// Highlights the places of the watched names.
    void setWatchMarks(const std::vector<WatchMatch>& marks);
    /// A name with notes in the report: marked, its notes shown when the mouse rests on it.
    struct NoteMark {
        std::size_t line = 0;
        std::size_t column = 0;
        std::size_t length = 0;
        QString notes;
    };
    void setNoteMarks(std::vector<NoteMark> marks);
    /// The notes of the name at a line and column; empty where no name with notes stands.
    QString notesAt(std::size_t line, std::size_t column) const;

    /// Selects `length` bytes at a line and column and scrolls them to the middle of the view.
    void goToMatch(std::size_t line, std::size_t column, std::size_t length);
    /// Puts `line` at the top of the view, the cursor on it; with `context`, up to that many
    /// lines directly above it that are not blank come into view above it.
    void goToLine(std::size_t line, std::size_t context = 0);
    /// The offset in the report text of the byte a place in the view's document stands for.
    std::size_t offsetAt(int position) const;
    /// The offsets of the selection's ends (the cursor's place when nothing is selected).
    std::size_t selectionStartOffset() const;
    std::size_t selectionEndOffset() const;
    /// The offset in the report text of the first byte of `line`.
    std::size_t lineOffset(std::size_t line) const;
    /// The line at the top of the view.
    std::size_t topLine() const;
    /// The line the status bar names: the cursor's when it is in view, else the top line.
    std::size_t shownLine() const;

    /// Zoom in steps of one point from the usual 10.
    int zoom() const noexcept { return zoom_; }
    void setZoom(int steps);

    static constexpr int kBasePointSize = 10;
    /// At most this many matches are highlighted at once; a find counts them all.
    static constexpr std::size_t kMaxHighlights = 3000;

signals:
    void zoomChanged(int steps);
    /// The line shownLine() names may have changed.
    void placeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void applySelections();
    QTextCursor cursorAt(std::size_t line, std::size_t column, std::size_t length) const;

    std::string text_;
    bool showsReport_ = false;
    TShownText shown_;
    TCellGlyphs* cellGlyphs_ = nullptr;
    QList<QTextEdit::ExtraSelection> findMarks_;
    QList<QTextEdit::ExtraSelection> watchMarks_;
    std::vector<NoteMark> notes_;
    QList<QTextEdit::ExtraSelection> noteMarks_;
    int zoom_ = 0;
};

}  // namespace morvanta
