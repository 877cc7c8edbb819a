// SPDX-License-Identifier: MIT
#include "app/FindBar.h"

#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Accessibility.h"
#include "app/Cp437Text.h"
#include "app/ElidedLabel.h"
#include "app/FindField.h"
#include "app/ReportViewer.h"
#include "app/Settings.h"

namespace morvanta {

// Finds text in the report on show and steps through its matches, with a note that tells the
// position or why nothing was found. The work follows one path: collect() fills needle_ and
// matches_ from the text and options, the caller chooses current_, and showCurrent() highlights
// the matches, moves the viewer and writes the note. current_ is an index into matches_, with
// SIZE_MAX for none, so it is set anew when the matches are collected again. The matches hold
// positions in the viewer's present text, so reportChanged() must be called when another report is
// shown. The bar starts hidden, and stepping while hidden opens it.
TFindBar::TFindBar(TReportViewer* viewer, QWidget* parent) : QWidget(parent), viewer_(viewer) {
    setObjectName(QStringLiteral("FindBar"));
    setAccessibleName(QStringLiteral("Find in this report"));
    auto* label = new QLabel(QStringLiteral("F&ind:"), this);
    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("FindText"));
    textEdit->setAccessibleName(QStringLiteral("Text to find in this report"));
    label->setBuddy(textEdit);
    auto* completer = new QCompleter(new QStringListModel(this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    textEdit->setCompleter(completer);

    previousButton = new QToolButton(this);
    previousButton->setObjectName(QStringLiteral("FindPrevious"));
    previousButton->setArrowType(Qt::UpArrow);
    previousButton->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    previousButton->setAccessibleName(QStringLiteral("Previous match"));
    nextButton = new QToolButton(this);
    nextButton->setObjectName(QStringLiteral("FindNext"));
    nextButton->setArrowType(Qt::DownArrow);
    nextButton->setToolTip(QStringLiteral("Next match (F3)"));
    nextButton->setAccessibleName(QStringLiteral("Next match"));
    matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase->setObjectName(QStringLiteral("FindMatchCase"));
    wholeWords = new QCheckBox(QStringLiteral("W&hole words"), this);
    wholeWords->setObjectName(QStringLiteral("FindWholeWords"));
    wholeWords->setToolTip(QStringLiteral("Only where the text stands as words, not inside a longer word"));
    watchButton = new QPushButton(QStringLiteral("&Watch"), this);
    watchButton->setObjectName(QStringLiteral("FindWatch"));
    watchButton->setToolTip(QStringLiteral("Keep this name on the watch list"));
    // In a dialog an auto-default button can be pressed by Return, which in this bar means the
    // next match.
    watchButton->setAutoDefault(false);
    // However long the note, the bar keeps the window's width.
    auto* elidedNote = new TElidedLabel(this);
    elidedNote->setNameWhenEmpty(QStringLiteral("Find result"));
    note = elidedNote;
    note->setObjectName(QStringLiteral("FindNote"));
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("FindClose"));
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setToolTip(QStringLiteral("Close the find bar (Escape)"));
    closeButton->setAccessibleName(QStringLiteral("Close the find bar"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(label);
    // Room for about eight wide letters, so a narrow window can't squeeze the text away.
    textEdit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 8);
    layout->addWidget(textEdit, 2);
    layout->addWidget(previousButton);
    layout->addWidget(nextButton);
    // One above the other: side by side they would make the bar, and so the window, wider than
    // the narrowest screens leave it.
    auto* options = new QVBoxLayout;
    options->setSpacing(0);
    options->addWidget(matchCase);
    options->addWidget(wholeWords);
    layout->addLayout(options);
    layout->addWidget(watchButton);
    layout->addWidget(note, 2);
    layout->addWidget(closeButton);

    connect(textEdit, &QLineEdit::textEdited, this, [this] {
        // As the text is typed the match grows from where the last one began.
        const std::size_t from =
            current_ < matches_.size() ? matches_[current_].offset : viewer_->selectionStartOffset();
        current_ = SIZE_MAX;
        if (!collect()) return;
        current_ = NextMatch(matches_, SIZE_MAX, from, true).index;
        showCurrent();
    });
    connect(textEdit, &QLineEdit::returnPressed, this, &TFindBar::findNext);
    // Changing an option counts the matches again but jumps to none, just as for a new report.
    connect(matchCase, &QCheckBox::toggled, this, [this] { reportChanged(); });
    connect(wholeWords, &QCheckBox::toggled, this, [this] { reportChanged(); });
    connect(nextButton, &QToolButton::clicked, this, &TFindBar::findNext);
    connect(previousButton, &QToolButton::clicked, this, &TFindBar::findPrevious);
    connect(watchButton, &QPushButton::clicked, this, [this] {
        // A blank text is not passed on; any other goes out as typed, with its outer spaces.
        if (!textEdit->text().trimmed().isEmpty()) emit watchRequested(textEdit->text());
    });
    connect(closeButton, &QToolButton::clicked, this, &TFindBar::close);
    hide();
}

void TFindBar::open(const QString& text) {
    const QStringList history = AppSettings().findTexts();
    // The history is read at each opening, so texts remembered since, by this bar or by the search
    // across reports, are offered as completions. The cast relies on the constructor having given
    // the completer a QStringListModel.
    static_cast<QStringListModel*>(textEdit->completer()->model())->setStringList(history);
    if (!text.isEmpty())
        textEdit->setText(text);
    else if (textEdit->text().isEmpty() && !history.isEmpty())
        textEdit->setText(history.first());
    show();
    textEdit->setFocus(Qt::ShortcutFocusReason);
    textEdit->selectAll();
    // setText() does not emit textEdited, so the search is made here. It starts from the viewer's
    // selection, which brings up a match near where the user is reading, not the first in the
    // report.
    current_ = SIZE_MAX;
    if (collect()) {
        current_ = NextMatch(matches_, SIZE_MAX, viewer_->selectionStartOffset(), true).index;
        showCurrent();
    }
}

// Wraps collectMatches() so that its several ways of failing share one place that colours the
// field. An empty text also returns false but is not marked, as nothing was looked for.
bool TFindBar::collect() {
    const bool found = collectMatches();
    MarkNoMatch(textEdit, !found && !textEdit->text().isEmpty());
    return found;
}

// The old matches and highlights go first, so each return of false leaves none behind. On success
// only needle_ and matches_ are filled: highlighting them and writing the note is left to the
// caller.
bool TFindBar::collectMatches() {
    matches_.clear();
    viewer_->clearFindMatches();
    const QString text = textEdit->text();
    if (text.isEmpty()) {
        note->clear();
        return false;
    }
    const auto bytes = ToCp437(text);
    if (!bytes) {
        note->setText(QStringLiteral("Not found: the text holds a character no report can hold"));
        return false;
    }
    // Set only once the text has been converted. showCurrent() and reportChanged() take the length
    // of a match from this needle, so it must be the one matches_ was found with.
    needle_ = Needle(*bytes, matchCase->isChecked(), wholeWords->isChecked());
    if (!viewer_->showsReport()) {
        note->setText(QStringLiteral("No report is on show"));
        return false;
    }
    TextScan scan(viewer_->reportText());
    scan.find(needle_, matches_);
    if (matches_.empty()) {
        note->setText(QStringLiteral("Not found in this report"));
        return false;
    }
    return true;
}

// Does nothing without a valid current_. Index 2 of 12 matches is noted as "3 of 12"; after a wrap
// the note comes first, followed by a dash and the position.
void TFindBar::showCurrent(const QString& wrapNote) {
    if (current_ >= matches_.size()) return;
    const TextMatch& m = matches_[current_];
    viewer_->setFindMatches(matches_, needle_.key().size(), current_);
    viewer_->goToMatch(m.line, m.column, needle_.key().size());
    const QLocale locale(QLocale::English);
    QString text = QStringLiteral("%1 of %2")
                       .arg(locale.toString(static_cast<qulonglong>(current_ + 1)),
                            locale.toString(static_cast<qulonglong>(matches_.size())));
    if (!wrapNote.isEmpty()) text = wrapNote + QStringLiteral(" \u2014 ") + text;
    note->setText(text);
}

// Shared by both directions. A hidden bar is only opened, and open() itself goes to a match, so
// that first key press takes no further step.
void TFindBar::step(bool forward) {
    if (isHidden()) {
        open();
        return;
    }
    AppSettings().rememberFindText(textEdit->text());
    // Matches already collected are used again, since typing, the options and a change of report
    // each refresh them. An empty list is collected once more, which also renews the note that
    // says why there is none.
    if (matches_.empty() && !collect()) return;
    // From the match on show while it is still selected; otherwise from the cursor.
    std::size_t current = SIZE_MAX;
    // If the user has clicked or selected elsewhere since, the offsets differ and the step starts
    // from there, not from the match shown last.
    if (current_ < matches_.size() && viewer_->selectionStartOffset() == matches_[current_].offset) current = current_;
    // Forward looks from the end of the selection and backward from its start, so the selected
    // text itself lies behind the step either way.
    const std::size_t from = forward ? viewer_->selectionEndOffset() : viewer_->selectionStartOffset();
    const Step next = NextMatch(matches_, current, from, forward);
    current_ = next.index;
    showCurrent(next.wrapped ? (forward ? QStringLiteral("Passed the end of the report, went on from the top")
                                        : QStringLiteral("Passed the start of the report, went on from the end"))
                             : QString());
}

void TFindBar::findNext() { step(true); }

void TFindBar::findPrevious() { step(false); }

// A hidden bar only drops its matches, whose positions belong to the old text; opening it collects
// them again. An open bar highlights them all with none current and notes the count, without
// moving the report.
void TFindBar::reportChanged() {
    current_ = SIZE_MAX;
    if (isHidden()) {
        matches_.clear();
        return;
    }
    if (!collect()) return;
    const QLocale locale(QLocale::English);
    viewer_->setFindMatches(matches_, needle_.key().size(), SIZE_MAX);
    note->setText(QStringLiteral("%1 in this report").arg(locale.toString(static_cast<qulonglong>(matches_.size()))));
}

// Expects the report to be on show already, since the line and column are looked up among the
// matches of the viewer's present text.
void TFindBar::showMatchAt(const QString& text, bool caseMatters, bool words, std::size_t line, std::size_t column) {
    show();
    {
        // Without the blockers each option that changes would emit toggled and run reportChanged()
        // with the fields half set. Blocked, the three change together and are searched once,
        // below.
        const QSignalBlocker blockText(textEdit);
        const QSignalBlocker blockCase(matchCase);
        const QSignalBlocker blockWords(wholeWords);
        textEdit->setText(text);
        matchCase->setChecked(caseMatters);
        wholeWords->setChecked(words);
    }
    current_ = SIZE_MAX;
    if (!collect()) return;
    for (std::size_t i = 0; i < matches_.size(); ++i)
        if (matches_[i].line == line && matches_[i].column == column) current_ = i;
    // With no match at that exact place, for instance because the report's text has changed since
    // the search, the first match is shown instead.
    if (current_ == SIZE_MAX) current_ = 0;
    showCurrent();
}

// matches_ and current_ may stay as they are, because a step on the hidden bar goes through
// open(), which collects again. The focus returns to the report so that the keyboard works there
// at once.
void TFindBar::close() {
    AppSettings().rememberFindText(textEdit->text());
    hide();
    viewer_->clearFindMatches();
    viewer_->setFocus(Qt::OtherFocusReason);
}

// The clear button's icon comes from the icon theme, whose first search costs more than the
// whole main window; the bar is hidden at start, so the search waits until it is first shown.
void TFindBar::showEvent(QShowEvent* event) {
    EnableNamedClearButton(*textEdit);
    QWidget::showEvent(event);
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return && event->modifiers() & Qt::ShiftModifier) {
        findPrevious();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace morvanta
