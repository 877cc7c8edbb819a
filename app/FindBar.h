// SPDX-License-Identifier: MIT
// The find bar under the viewer: finds as the text is typed, F3 and Shift+F3 step through the
// matches and wrap round with a note, every match is highlighted, case is ignored unless asked
// and a match inside a longer word counts unless whole words are asked for.
// Escape closes it.
#pragma once

#include <cstddef>
#include <vector>

#include <QWidget>

#include "search/TextSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace morvanta {

class TReportViewer;

class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(TReportViewer* viewer, QWidget* parent = nullptr);

    /// Shows the bar with the focus in its text, the last text found (or `text`) selected.
    void open(const QString& text = QString());
    void findNext();
    void findPrevious();
    /// The report on show changed: its matches are found anew, from its top.
    void reportChanged();
    /// Shows `text` found at a line and column of the report on show, as a jump from the results
    /// of a search across the reports does; F3 goes on from there.
    void showMatchAt(const QString& text, bool matchCase, bool wholeWords, std::size_t line, std::size_t column);

    QLineEdit* textEdit = nullptr;
    QCheckBox* matchCase = nullptr;
    QCheckBox* wholeWords = nullptr;
    QLabel* note = nullptr;
    QPushButton* watchButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* previousButton = nullptr;

    std::size_t matchCount() const noexcept { return matches_.size(); }
    /// The index of the match on show, SIZE_MAX for none.
    std::size_t currentMatch() const noexcept { return current_; }

signals:
    /// The user asked to watch the text in the bar.
    void watchRequested(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    /// Finds the matches of the bar's text; false (with a note) when it can find none.
    bool collect();
    bool collectMatches();
    void step(bool forward);
    void showCurrent(const QString& wrapNote = QString());
    void close();

    TReportViewer* viewer_;
    Needle needle_;
    std::vector<TextMatch> matches_;
    std::size_t current_ = SIZE_MAX;
};

}  // namespace morvanta
