// SPDX-License-Identifier: MIT
#include "app/FindAllPanel.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Accessibility.h"
#include "app/Cp437Text.h"
#include "app/ElidedLabel.h"
#include "app/FindField.h"
#include "app/FixedFont.h"
#include "app/SearchRunner.h"
#include "app/Settings.h"

namespace morvanta {
namespace {

// Runs a text search over the day's reports and lists the hits, with a summary line for progress
// and result. searchNow() is the one way in: the typing pause, Return, the option boxes and
// openWith() lead to it, and it hands the work to the runner, whose finished signal brings the
// outcome to showOutcome(). Rows carry an index into outcome_->hits, and each hit an index into
// targets_, so those two must stay as they were for as long as the rows are listed. choose()
// follows both indexes back to the report and emits hitChosen.
constexpr int kHitRole = Qt::UserRole;
// A pause in the typing before the search starts, and how long a search runs before its
// progress is shown.
constexpr int kTypingPauseMs = 150;
constexpr int kProgressAfterMs = 150;
// The longest excerpt a row shows before it is cut, counting the leading ellipsis of a hit that
// was cut before.
constexpr int kExcerptChars = 70;

// Always English grouping, whatever the system's locale, to suit the English sentences around it:
// 1234 gives "1,234".
QString count(std::size_t n) { return QLocale(QLocale::English).toString(static_cast<qulonglong>(n)); }

}  // namespace

// The panel keeps the function that lists the targets, not a list, so each search asks for the
// day's reports anew. The runner and both timers are children of the panel and go with it.
TFindAllPanel::TFindAllPanel(TargetSource targets, QWidget* parent)
    : QWidget(parent),
      targetSource_(std::move(targets)),
      runner_(new TSearchRunner(this)),
      typingPause_(new QTimer(this)),
      progressTick_(new QTimer(this)) {
    setObjectName(QStringLiteral("FindAllPanel"));
    setAccessibleName(QStringLiteral("Find in all reports"));

    auto* label = new QLabel(QStringLiteral("Find in ever&y report:"), this);
    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("FindAllText"));
    textEdit->setAccessibleName(QStringLiteral("Text to find in all reports"));
    EnableNamedClearButton(*textEdit);
    label->setBuddy(textEdit);
    matchCase = new QCheckBox(QStringLiteral("Case m&ust match"), this);
    matchCase->setObjectName(QStringLiteral("FindAllMatchCase"));
    wholeWords = new QCheckBox(QStringLiteral("&Just whole words"), this);
    wholeWords->setObjectName(QStringLiteral("FindAllWholeWords"));
    wholeWords->setToolTip(QStringLiteral("Only where the text stands as words, not inside a longer word"));
    // One line however long the summary, so it takes neither the window's width nor the hits'
    // height; a running search says how far it got there too.
    summary = new TElidedLabel(this);
    summary->setObjectName(QStringLiteral("FindAllSummary"));
    results = new QListWidget(this);
    results->setObjectName(QStringLiteral("FindAllResults"));
    results->setAccessibleName(QStringLiteral("Search results"));
    // Every row is one line in the same font, so the view need not measure each one when a search
    // lists many.
    results->setUniformItemSizes(true);
    results->setFont(FixedFont(9, false));

    // The text and its options on one row, so the hits keep most of the panel's height.
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(textEdit, 1);
    top->addWidget(matchCase);
    top->addWidget(wholeWords);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("FindAllClose"));
    closeButton->setText(QStringLiteral("\u2715"));
    closeButton->setToolTip(QStringLiteral("Close Find in All Reports (Escape)"));
    closeButton->setAccessibleName(QStringLiteral("Close Find in All Reports"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &TFindAllPanel::closeRequested);
    top->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addLayout(top);
    layout->addWidget(results, 1);
    layout->addWidget(summary);

    // Single shot, and started again by each keystroke, so the search waits for 150 ms without
    // typing: keys at 0, 100 and 200 ms give one search at 350 ms.
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMs);
    progressTick_->setInterval(200);
    // textEdited comes only from the user's typing. The setText() calls in openWith() don't emit
    // it, so they start no pause, and openWith() has to call searchNow() itself.
    connect(textEdit, &QLineEdit::textEdited, this, [this] {
        runner_->stop();  // typing on stops the search of the text before
        typingPause_->start();
    });
    connect(textEdit, &QLineEdit::returnPressed, this, [this] {
        // Return has two meanings. If the list already answers the text in the box, it moves the
        // focus to the hits; if the text has changed, a search is running or nothing was found, it
        // searches at once.
        if (results->count() > 0 && !runner_->running() && searchedText_ == textEdit->text()) {
            results->setFocus();
            if (!results->currentItem()) results->setCurrentRow(0);
            return;
        }
        searchNow();
    });
    connect(matchCase, &QCheckBox::toggled, this, &TFindAllPanel::searchNow);
    connect(wholeWords, &QCheckBox::toggled, this, &TFindAllPanel::searchNow);
    connect(typingPause_, &QTimer::timeout, this, &TFindAllPanel::searchNow);
    connect(progressTick_, &QTimer::timeout, this, [this] {
        summary->setText(
            QStringLiteral("Searching %1 reports... %2 done").arg(count(runner_->total()), count(runner_->done())));
    });
    connect(runner_, &TSearchRunner::finished, this, &TFindAllPanel::showOutcome);
    connect(results, &QListWidget::itemActivated, this, &TFindAllPanel::choose);
    connect(results, &QListWidget::itemClicked, this, &TFindAllPanel::choose);
}

// A given text wins; without one the box keeps what it holds, and only an empty box is filled with
// the first of the remembered texts.
void TFindAllPanel::openWith(const QString& text) {
    if (!text.isEmpty())
        textEdit->setText(text);
    else if (textEdit->text().isEmpty() && !AppSettings().findTexts().isEmpty())
        textEdit->setText(AppSettings().findTexts().first());
    textEdit->setFocus(Qt::ShortcutFocusReason);
    textEdit->selectAll();
    // Text and both options must equal those of the last search for its list to be kept. An empty
    // list is always searched again, so a text that was not found gets a new try each time the
    // panel is opened.
    if (textEdit->text() != searchedText_ || matchCase->isChecked() != searchedCase_ ||
        wholeWords->isChecked() != searchedWords_ || results->count() == 0)
        searchNow();
}

// Key events the focused child leaves unhandled climb to the panel, so Escape works from the text
// as well as from the list. The panel only asks to be closed and does not hide itself.
void TFindAllPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFindAllPanel::searching() const { return runner_->running(); }

// The typing pause has to stop too, or a keystroke made just before would start a new search after
// this call. The rows, outcome_ and targets_ stay, so hits already listed can still be chosen.
void TFindAllPanel::stopSearch() {
    runner_->stop();
    typingPause_->stop();
    progressTick_->stop();
}

// Clears the last result first, then records the text and options searched for, which openWith(),
// the Return key and choose() use later. Each early return stops the runner, since a search for
// the previous text may still be going and its outcome would otherwise be reported under the new
// text.
void TFindAllPanel::searchNow() {
    typingPause_->stop();
    progressTick_->stop();
    // The rows go together with outcome_, because they hold indexes into its hits.
    results->clear();
    outcome_.reset();
    MarkNoMatch(textEdit, false);
    searchedText_ = textEdit->text();
    searchedCase_ = matchCase->isChecked();
    searchedWords_ = wholeWords->isChecked();
    if (searchedText_.isEmpty()) {
        runner_->stop();
        summary->setText(QStringLiteral("Type a name or any text to find it in every report of the day."));
        return;
    }
    // The search compares CP437 bytes, so the text is converted first. A character outside that
    // code page can't occur in a report, which settles the answer without reading one.
    const auto bytes = ToCp437(searchedText_);
    if (!bytes) {
        runner_->stop();
        MarkNoMatch(textEdit, true);
        summary->setText(QStringLiteral("Not found: the text holds a character no report can hold."));
        return;
    }
    // Kept as a member because the outcome names reports by their position in this list. A panel
    // made without a source is treated like a day without reports.
    targets_ = targetSource_ ? targetSource_() : std::vector<SearchTarget>{};
    if (targets_.empty()) {
        runner_->stop();
        summary->setText(QStringLiteral("There are no reports to search: the day has none."));
        return;
    }
    // Remembered only here, past the checks, so an empty text, one that can't be converted or one
    // with no reports to search does not enter the history.
    AppSettings().rememberFindText(searchedText_);
    summary->setText(QStringLiteral("Searching %1 reports...").arg(count(targets_.size())));
    runner_->start(targets_, {Needle(*bytes, searchedCase_, searchedWords_)});
    // The ticking starts only if a search is still running after 150 ms, so a quick one goes
    // straight to its result without progress flickering by. With progressTick_ as the context,
    // the shot is dropped if the timer is destroyed first.
    QTimer::singleShot(kProgressAfterMs, progressTick_, [this] {
        if (runner_->running()) progressTick_->start();
    });
}

QString TFindAllPanel::HitText(const std::string& report, const ReportHit& hit) {
    QString excerpt = FromCp437(hit.excerpt);
    // These control bytes come out of the conversion as visible symbols. They become spaces before
    // simplified() runs, so that it folds them into the spacing around them.
    excerpt.replace(QChar(0x2640), QChar(' ')).replace(QChar(0x263B), QChar(' '));  // page-break bytes
    excerpt = excerpt.simplified();
    // The leading ellipsis goes in before the length is checked and so counts towards it: 70
    // characters cut before become 71, lose the last one and gain the trailing ellipsis.
    if (hit.cutBefore) excerpt.prepend(QStringLiteral("\u2026"));
    if (excerpt.size() > kExcerptChars || hit.cutAfter)
        excerpt = excerpt.left(kExcerptChars) + QStringLiteral(" \u2026");
    QString text = FromCp437(report);
    if (hit.race > 0) text += QStringLiteral(" \u00B7 Race %1").arg(hit.race);
    text += QStringLiteral(" \u00B7 line %1: ").arg(count(hit.line + 1));
    return text + excerpt;
}

// Runs when the runner reports finished. It relies on targets_ still being the list that search
// was started with, since the hits and the unreadable reports are positions in it.
void TFindAllPanel::showOutcome(const std::shared_ptr<const SearchOutcome>& outcome) {
    progressTick_->stop();
    outcome_ = outcome;
    // Painting is held back while the rows are added, so a long list is drawn once and not row by
    // row.
    results->setUpdatesEnabled(false);
    for (std::size_t i = 0; i < outcome->hits.size(); ++i) {
        const ReportHit& hit = outcome->hits[i];
        // Passing the list as parent appends the row and gives the list ownership of it.
        auto* item = new QListWidgetItem(HitText(targets_[hit.target].report, hit), results);
        item->setData(kHitRole, static_cast<qulonglong>(i));
    }
    results->setUpdatesEnabled(true);
    // Counted by the search over every report, not from the hits it kept for the list.
    const std::size_t reports = outcome->reportCount;
    QString text;
    MarkNoMatch(textEdit, outcome->hitCount == 0);
    if (outcome->hitCount == 0) {
        text =
            QStringLiteral("\u201C%1\u201D is in none of the %2 reports.").arg(searchedText_, count(targets_.size()));
    } else {
        text = QStringLiteral("%1 hit%2 in %3 report%4.")
                   .arg(count(outcome->hitCount), outcome->hitCount == 1 ? "" : "s", count(reports),
                        reports == 1 ? "" : "s");
        // The search may keep fewer hits than it counts: with 2,345 counted and 1,000 kept, the
        // summary gives the full count and adds "The first 1,000 are listed."
        if (outcome->hits.size() < outcome->hitCount)
            text += QStringLiteral(" The first %1 are listed.").arg(count(outcome->hits.size()));
        text += QStringLiteral(" Enter or a click shows a report.");
        // Making a row current by code emits neither itemActivated nor itemClicked, so no report
        // is opened until the user picks a hit; the row is ready for Return and the arrow keys.
        results->setCurrentRow(0);
    }
    // Added after either result, since "in none of the reports" has to be read with the ones that
    // could not be searched in mind.
    if (!outcome->unreadable.empty()) {
        QStringList names;
        for (const std::size_t t : outcome->unreadable) names << FromCp437(targets_[t].report);
        text += QStringLiteral(" %1 report%2 could not be read, deleted or renamed since the day was listed: %3.")
                    .arg(count(names.size()), names.size() == 1 ? "" : "s", names.join(QStringLiteral(", ")));
    }
    summary->setText(text);
}

void TFindAllPanel::choose(QListWidgetItem* item) {
    // outcome_ is empty from the start of a search until its result arrives; the check on the
    // index below keeps a row from reaching past the hits.
    if (!item || !outcome_) return;
    const auto i = item->data(kHitRole).toULongLong();
    if (i >= outcome_->hits.size()) return;
    const ReportHit& hit = outcome_->hits[i];
    // The text and options are those of the search that found the hit, not what the boxes hold
    // now, as the user may have typed on since.
    emit hitChosen(targets_[hit.target], hit.line, hit.column, searchedText_, searchedCase_, searchedWords_);
    // The panel stays beside the text: the next hit is a key away.
    results->setFocus(Qt::OtherFocusReason);
}

}  // namespace morvanta
