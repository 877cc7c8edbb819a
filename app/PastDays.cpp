// SPDX-License-Identifier: MIT
#include "app/PastDays.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>
#include <utility>

#include "app/Cp437Text.h"
#include "app/ErrorBox.h"
#include "app/FindBar.h"
#include "app/FixedFont.h"
#include "app/History.h"
#include "app/ReportViewer.h"
#include "history/Database.h"

namespace morvanta {
namespace {

// Shows kept days through a read-only window for one day, a list of the days and a text search
// across them. The list and the search both end in OpenPastDay, which reuses a window already open
// for that day or loads the day from the history. Tree items carry only numbers, which lead back
// to a day or a hit when the item is activated. A search is handed to ProgramHistory as a job and
// posts its results back to the dialog as queued calls, where a generation number separates
// current results from superseded ones.
constexpr int kDayRole = Qt::UserRole;
// In the list of days kDayRole holds the day's database id, but in the search tree it holds an
// index into days_. kHitRole is used by the search tree alone: the index of a hit within its day,
// or -1 on a day's heading.
constexpr int kHitRole = Qt::UserRole + 1;

QString hitText(const KeptDay& day, const PastHit& hit) {
    QString text = QString::fromStdString(day.raceDate) + QStringLiteral(" \u00B7 ") + FromCp437(hit.report);
    if (hit.race > 0) text += QStringLiteral(" \u00B7 Race %1").arg(hit.race);
    return text + QStringLiteral(" \u00B7 line %1: ").arg(hit.line + 1) + FromCp437(hit.excerpt).trimmed();
}

}  // namespace

// ---- one kept day ------------------------------------------------------------------------------

TPastDayWindow::TPastDayWindow(const KeptDay& day, std::vector<KeptReport> reports, QWidget* parent)
    : QMainWindow(parent), day_(day), reports_(std::move(reports)) {
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PastDayWindow"));
    setWindowTitle(QStringLiteral("Past Day \u2014 %1 (read only)").arg(QString::fromStdString(day.raceDate)));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    reportList = new QListWidget(central);
    reportList->setObjectName(QStringLiteral("PastReportList"));
    reportList->setFont(FixedFont(9, true));
    // Row i stands for reports_[i]; sorting the list without the vector would show the wrong text.
    for (const KeptReport& r : reports_) reportList->addItem(FromCp437(r.name));
    viewer = new TReportViewer(central);
    viewer->setObjectName(QStringLiteral("PastViewer"));
    findBar = new TFindBar(viewer, central);
    findBar->hide();
    auto* right = new QVBoxLayout;
    right->addWidget(viewer, 1);
    right->addWidget(findBar);
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(reportList);
    layout->addLayout(right, 1);
    reportList->setMaximumWidth(reportList->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('W'))));
    connect(reportList, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item.
        if (row < 0 || row >= static_cast<int>(reports_.size())) return;
        viewer->showReport(reports_[static_cast<std::size_t>(row)].text);
        findBar->reportChanged();
    });
    // The action sits in no menu; adding it to the window is what makes its shortcut work.
    auto* find = new QAction(QStringLiteral("&Find"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { findBar->open(viewer->textCursor().selectedText()); });
    addAction(find);
    // Comes after the connection above, so that selecting the row also loads the first report into
    // the viewer.
    if (!reports_.empty()) reportList->setCurrentRow(0);
    resize(1000, 700);
}

// Finds the first report with exactly this name and goes to the place in it; an unknown name
// returns false and leaves the view as it was. A length of 0 means there is no match to mark, so
// only the line is used.
bool TPastDayWindow::showReport(const std::string& name, std::size_t line, std::size_t column, std::size_t length) {
    for (std::size_t i = 0; i < reports_.size(); ++i) {
        if (reports_[i].name != name) continue;
        // The row change loads the report's text at once through the connected handler, so the
        // viewer already holds the right text for the jump below. If the row is current already,
        // no signal comes and none is needed.
        reportList->setCurrentRow(static_cast<int>(i));
        if (length > 0)
            viewer->goToMatch(line, column, length);
        else
            viewer->goToLine(line);
        return true;
    }
    return false;
}

QString TPastDayWindow::shownReport() const {
    return reportList->currentItem() ? reportList->currentItem()->text() : QString();
}

QString TPastDayWindow::currentLine() const { return viewer->textCursor().block().text(); }

// Returns null without a message when the day is no longer kept, and null after an error box when
// opening throws. An empty `report` leaves a reused window at the report it shows and a new one at
// its first.
TPastDayWindow* OpenPastDay(QWidget* parent, std::int64_t dayId, const std::string& report, std::size_t line,
                            std::size_t column, std::size_t length) {
    // A day already open comes to the front.
    TPastDayWindow* window = nullptr;
    // Finds windows by their parent: new ones are given the same top-level window as parent below,
    // which is what makes a later call find them. Without a parent nothing is reused.
    if (parent)
        for (TPastDayWindow* w : parent->window()->findChildren<TPastDayWindow*>())
            if (w->day().id == dayId) window = w;
    try {
        if (!window) {
            ProgramHistory& history = ProgramHistory::get();
            history.db().requireUsable("open the past day");
            const std::optional<KeptDay> day = history.days().find(dayId);
            if (!day) return nullptr;
            window = new TPastDayWindow(*day, history.days().reports(*day), parent ? parent->window() : nullptr);
            window->setWindowFlag(Qt::Window);
        }
        if (!report.empty()) window->showReport(report, line, column, length);
        window->show();
        // show() alone does not bring forward a window that is already visible.
        window->raise();
        window->activateWindow();
        return window;
    } catch (const std::exception& error) {
        ShowErrorBox(parent, QStringLiteral("Opening the past day failed"), error);
        return nullptr;
    }
}

// ---- the list of kept days ---------------------------------------------------------------------

TPastDaysDialog::TPastDaysDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PastDaysDialog"));
    setWindowTitle(QStringLiteral("Past Days"));
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("PastDaysList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(
        {QStringLiteral("Race date"), QStringLiteral("Tracks"), QStringLiteral("Reports"), QStringLiteral("Size")});
    note = new QLabel(this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list, 1);
    layout->addWidget(note);
    layout->addWidget(close, 0, Qt::AlignRight);
    // The day window gets this dialog's parent, not the dialog, so it does not depend on the
    // dialog's life and a later call from the same parent can find it.
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (item) OpenPastDay(parentWidget(), item->data(0, kDayRole).toLongLong());
    });
    resize(640, 420);
    reload();
}

// Can be called again at any time, as it rebuilds the list from nothing. The check and the query
// both come before the first row is added, so when either throws the list stays empty and the note
// gives the reason.
void TPastDaysDialog::reload() {
    list->clear();
    ProgramHistory& history = ProgramHistory::get();
    try {
        history.db().requireUsable("list the past days");
        const std::vector<KeptDay> days = history.days().list();
        for (const KeptDay& d : days) {
            // The size is rounded up to whole KB: 1 gives 1 KB, 1024 gives 1 KB and 1025 gives 2
            // KB.
            auto* item = new QTreeWidgetItem(
                list, {QString::fromStdString(d.raceDate), QString::fromStdString(d.tracks), QString::number(d.reports),
                       QStringLiteral("%1 KB").arg((d.size + 1023) / 1024)});
            item->setData(0, kDayRole, static_cast<qlonglong>(d.id));
        }
        note->setText(days.empty() ? QStringLiteral("No day is kept yet: every day opened is kept from now on.")
                                   : QStringLiteral("%1 days kept, at most %2 (Preferences).")
                                         .arg(days.size())
                                         .arg(ProgramHistory::limit()));
        if (!days.empty()) list->setCurrentItem(list->topLevelItem(0));
    } catch (const std::exception& e) {
        note->setText(QStringLiteral("The past days cannot be read: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    for (int c = 0; c < 4; ++c) list->resizeColumnToContents(c);
}

// ---- Find in Past Days -------------------------------------------------------------------------

TPastFindDialog::TPastFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PastFindDialog"));
    setWindowTitle(QStringLiteral("Find in Past Days"));
    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("PastFindText"));
    auto* label = new QLabel(QStringLiteral("Fi&nd:"), this);
    label->setBuddy(textEdit);
    wholeWords = new QCheckBox(QStringLiteral("&Whole words"), this);
    // Set before toggled is connected, so building the dialog starts no search.
    wholeWords->setChecked(true);
    wholeWords->setToolTip(QStringLiteral("Off: also words that begin with the text"));
    hits = new QTreeWidget(this);
    hits->setObjectName(QStringLiteral("PastFindHits"));
    hits->setHeaderHidden(true);
    hits->setFont(FixedFont(9, false));
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("PastFindNote"));
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(textEdit, 1);
    row->addWidget(wholeWords);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(hits, 1);
    layout->addWidget(note);
    connect(textEdit, &QLineEdit::returnPressed, this, &TPastFindDialog::search);
    connect(wholeWords, &QCheckBox::toggled, this, &TPastFindDialog::search);
    connect(hits, &QTreeWidget::itemActivated, this, &TPastFindDialog::openHit);
    resize(900, 520);
}

// The stop flag is raised before the wait, so that a search still running is asked to end early
// instead of being waited for in full.
TPastFindDialog::~TPastFindDialog() {
    if (stop_) stop_->store(true);
    ProgramHistory::get().waitIdle();
}

// Runs on Enter and on each change of the whole-words box. It asks the previous search to stop
// without waiting for it, so two jobs can overlap for a while.
void TPastFindDialog::search() {
    if (stop_) stop_->store(true);
    // A new flag for each search: setting the old one back to false would withdraw the stop
    // request from the job that still reads it.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    hits->clear();
    // Cleared together with the tree, because its items hold indexes into days_.
    days_.clear();
    // Empty when a character has no place in code page 437.
    const auto needle = ToCp437(textEdit->text());
    if (!needle || textEdit->text().trimmed().isEmpty()) {
        note->setText(textEdit->text().trimmed().isEmpty() ? QString()
                                                           : QStringLiteral("The text holds a character the reports "
                                                                            "cannot hold."));
        return;
    }
    note->setText(QStringLiteral("Searching the past days\u2026"));
    // Jobs keep the number they started with. If search 2 starts while search 1 runs, a day posted
    // by 1 compares 1 with 2 and is dropped.
    const unsigned generation = ++generation_;
    ++running_;
    PastSearchOptions options;
    options.wholeWords = wholeWords->isChecked();
    // The job's copy keeps the flag alive after stop_ moves on to a newer one; the options hold
    // only a raw pointer to it.
    const std::shared_ptr<std::atomic<bool>> stop = stop_;
    const std::filesystem::path folder = ProgramHistory::get().daysFolder();
    QPointer<TPastFindDialog> self(this);
    // The job works on copied values and on the database handed to it. Widgets are touched only
    // inside the calls it posts, which run in the dialog's own thread.
    ProgramHistory::get().run([=, text = *needle](HistoryDb& db) mutable {
        PastSearchOptions o = options;
        o.stop = stop.get();
        QString outcome;
        try {
            db.requireUsable("find in past days");
            const KeptDays days(db, folder);
            const PastSearchOutcome found = FindInPastDays(days, text, o, [&](const PastDayHits& day) {
                // The day is captured by value, since the call runs after this callback has
                // returned. Queued calls to one object arrive in order, so the days come before
                // the closing outcome.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation, day] {
                        if (self && self->generation_ == generation) self->addDay(day);
                    },
                    Qt::QueuedConnection);
            });
            // Tested first, or a text with nothing to look for would be reported as not found.
            if (!found.searchable)
                outcome = QStringLiteral("The text holds no letter or digit to look for.");
            else if (found.days.empty())
                outcome = QStringLiteral("Not found in the %1 past days kept.").arg(days.list().size());
            else
                outcome = QStringLiteral("%1 lines on %2 days%3")
                              .arg(found.hitCount)
                              .arg(found.days.size())
                              .arg(found.unreadable.empty()
                                       ? QString()
                                       : QStringLiteral("; %1 days could not be read").arg(found.unreadable.size()));
        } catch (const std::exception& e) {
            // An exception becomes an outcome text, so the closing call below is still posted and
            // running_ still goes down.
            outcome = QStringLiteral("The past days cannot be searched: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        // Closes a superseded search too: running_ drops and finished() is emitted for it, but
        // only the current generation may set the note.
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, outcome] {
                if (!self) return;
                --self->running_;
                if (self->generation_ == generation) self->note->setText(outcome);
                emit self->finished();
            },
            Qt::QueuedConnection);
    });
}

void TPastFindDialog::addDay(const PastDayHits& day) {
    // The index this day is about to get in days_; its heading and its hits all store it.
    const int d = static_cast<int>(days_.size());
    days_.push_back(day);
    auto* top = new QTreeWidgetItem(
        hits,
        {QStringLiteral("%1 \u2014 %2 lines").arg(QString::fromStdString(day.day.raceDate)).arg(day.hits.size())});
    top->setData(0, kDayRole, d);
    top->setData(0, kHitRole, -1);
    for (std::size_t h = 0; h < day.hits.size(); ++h) {
        auto* item = new QTreeWidgetItem(top, {hitText(day.day, day.hits[h])});
        item->setData(0, kDayRole, d);
        item->setData(0, kHitRole, static_cast<int>(h));
    }
    top->setExpanded(true);
    // Only the first day sets the current item, so days arriving later do not move the user's
    // selection.
    if (d == 0) hits->setCurrentItem(top->child(0));
}

// A hit opens at its own place; a day's heading, stored as -1, opens at the day's first hit.
void TPastFindDialog::openHit(QTreeWidgetItem* item) {
    if (!item) return;
    const int d = item->data(0, kDayRole).toInt();
    int h = item->data(0, kHitRole).toInt();
    if (d < 0 || d >= static_cast<int>(days_.size())) return;
    const PastDayHits& day = days_[static_cast<std::size_t>(d)];
    if (h < 0) h = 0;
    const PastHit& hit = day.hits.at(static_cast<std::size_t>(h));
    // openToday_, when set, is asked first, and by returning true it takes the hit over, so no
    // past-day window opens.
    if (openToday_ && openToday_(day.day, hit)) return;
    OpenPastDay(parentWidget(), day.day.id, hit.report, hit.line, hit.lineColumn, hit.length);
}

}  // namespace morvanta
