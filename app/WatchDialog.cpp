// SPDX-License-Identifier: MIT
#include "app/WatchDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Cp437Text.h"
#include "app/History.h"
#include "app/NotesDialog.h"
#include "app/SearchRunner.h"
#include "history/Database.h"
#include "history/KeptDays.h"
#include "history/Notes.h"
#include "app/Settings.h"

namespace morvanta {
namespace {

// Keeps the list of watched names and shows where each one turns up. A change to the list is saved
// and then signalled, and the panel answers by rebuilding its tree with one bare row per name. Two
// lookups then run on their own: the search of today's reports, which ends in showOutcome, and the
// worker's search of the kept days, which ends in showLastSeen. Either may finish first, and both
// add to the rows already there. A row is matched to its name by its place in the list, so an
// answer is good only for the list it was asked for.
constexpr int kTargetRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kLastSeenRole = Qt::UserRole + 2;  // a name's last day: its place in lastSeen_
// Hits kept for the jumps from the dialog: enough for the first of every name in every report.
constexpr std::size_t kWatchHitLimit = 50000;

// Race 0 stands for the part before the first race and is named last, in words. {3} gives "Race
// 3", {0, 3, 5} gives "Races 3, 5, and before the first race", {0} alone gives "before the first
// race", and an empty list gives an empty text.
QString racesText(const std::vector<int>& races) {
    QStringList parts;
    bool before = false;
    for (const int race : races) {
        if (race == 0)
            before = true;
        else
            parts << QString::number(race);
    }
    QString text;
    if (!parts.isEmpty())
        text =
            (parts.size() == 1 ? QStringLiteral("Race ") : QStringLiteral("Races ")) + parts.join(QStringLiteral(", "));
    if (before)
        text +=
            text.isEmpty() ? QStringLiteral("before the first race") : QStringLiteral(", and before the first race");
    return text;
}

}  // namespace

// ---- the names ---------------------------------------------------------------------------------

TWatchNames::TWatchNames(QObject* parent) : QObject(parent) {
    std::vector<std::string> stored;
    for (const QString& name : AppSettings().watchList())
        if (const auto bytes = ToCp437(name)) stored.push_back(*bytes);
    // The list lives in the database; an earlier version's, in the settings, moves there once.
    // Without the database the settings keep it, as before.
    ProgramHistory& history = ProgramHistory::get();
    if (history.usable()) {
        try {
            MoveWatchNames(history.db(), stored);
            stored = LoadWatchNames(history.db());
            // Set only once both the move and the load have succeeded. If either throws, `stored`
            // still holds the names from the settings, and later saves go there too.
            inDatabase_ = true;
        } catch (const std::exception&) {
        }
    }
    list_ = WatchList(stored);
}

QStringList TWatchNames::names() const {
    QStringList names;
    for (const std::string& name : list_.names()) names << FromCp437(name);
    return names;
}

// The order of the checks matters: `bytes` is read only after the first branch has ruled out a
// failed conversion, and the last condition is the one that really adds the name. With duplicates
// and a full list excluded before it, a refusal there is reported as a name that is too long.
bool TWatchNames::add(const QString& name, QString* why) {
    const auto bytes = ToCp437(name);
    QString reason;
    if (!bytes)
        reason = QStringLiteral("it holds a character the reports cannot hold");
    else if (name.trimmed().isEmpty())
        reason = QStringLiteral("it is blank");
    else if (bytes->find_first_of("\r\n") != std::string::npos)
        reason = QStringLiteral("it runs over more than one line");
    else if (list_.contains(*bytes))
        reason = QStringLiteral("it is on the list already");
    else if (list_.names().size() >= WatchList::kMaxNames)
        reason = QStringLiteral("the list is full");
    else if (!list_.add(*bytes))
        reason = QStringLiteral("it is longer than %1 characters").arg(WatchList::kMaxName);
    if (!reason.isEmpty()) {
        if (why) *why = reason;
        return false;
    }
    save();
    return true;
}

bool TWatchNames::remove(const QString& name) {
    const auto bytes = ToCp437(name);
    // A name that cannot be converted or is not on the list changes nothing, so there is no save
    // and no signal.
    if (!bytes || !list_.remove(*bytes)) return false;
    save();
    return true;
}

void TWatchNames::save() {
    bool saved = false;
    if (inDatabase_) {
        try {
            SaveWatchNames(ProgramHistory::get().db(), list_.names());
            saved = true;
        } catch (const std::exception&) {
        }
    }
    // Also reached when the database write throws. inDatabase_ stays set then, so the next save
    // tries the database again.
    if (!saved) AppSettings().setWatchList(names());
    // Sent wherever the list was stored, since list_ has already changed and the panel has to
    // follow it.
    emit changed();
}

// ---- the panel ---------------------------------------------------------------------------------

TWatchDialog::TWatchDialog(TWatchNames* names, TNoteKeeper* notes, TargetSource targets, RaceDateSource raceDate,
                           QWidget* parent)
    : QWidget(parent),
      names_(names),
      notes_(notes),
      targetSource_(std::move(targets)),
      raceDate_(std::move(raceDate)),
      runner_(new TSearchRunner(this)) {
    setObjectName(QStringLiteral("WatchDialog"));
    setWindowTitle(QStringLiteral("Watched Today"));
    setAccessibleName(QStringLiteral("Watched Today"));

    auto* addLabel = new QLabel(QStringLiteral("Name &to watch:"), this);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("WatchName"));
    nameEdit->setAccessibleName(QStringLiteral("Name to watch"));
    addLabel->setBuddy(nameEdit);
    auto* add = new QPushButton(QStringLiteral("A&dd"), this);
    add->setAutoDefault(false);
    auto* remove = new QPushButton(QStringLiteral("R&emove"), this);
    remove->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("C&lose"), this);
    close->setAutoDefault(false);

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("WatchTree"));
    tree->setAccessibleName(QStringLiteral("Watched names today"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("WatchNote"));
    note->setWordWrap(true);
    // The panel's width is the window's: a note with no place to break is cut, never widening it.
    note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // One row of controls above the list, so that a short panel leaves the list its lines.
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(addLabel);
    addRow->addWidget(nameEdit, 1);
    addRow->addWidget(add);
    addRow->addWidget(remove);
    addRow->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(addRow);
    layout->addWidget(tree, 1);
    layout->addWidget(note);

    connect(add, &QPushButton::clicked, this, &TWatchDialog::addName);
    connect(nameEdit, &QLineEdit::returnPressed, this, &TWatchDialog::addName);
    connect(remove, &QPushButton::clicked, this, &TWatchDialog::removeSelected);
    connect(close, &QPushButton::clicked, this, &TWatchDialog::closeRequested);
    connect(tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { chooseItem(item); });
    connect(runner_, &TSearchRunner::finished, this, &TWatchDialog::showOutcome);
    connect(names_, &TWatchNames::changed, this, &TWatchDialog::refresh);
    if (notes_) connect(notes_, &TNoteKeeper::changed, this, &TWatchDialog::refresh);
}

// Clearing the tree deletes its rows, so no item pointer may be kept across this call. The old
// outcome goes with them, because its hits refer to names by their place in the former list.
void TWatchDialog::refresh() {
    tree->clear();
    outcome_.reset();
    const QStringList names = names_->names();
    for (int n = 0; n < names.size(); ++n) {
        auto* item = new QTreeWidgetItem(tree, {names[n]});
        item->setData(0, kNameRole, n);
        // The notes come from an indexed read of a few rows: at once, on this thread.
        if (!notes_) continue;
        for (const Note& kept : notes_->of(names_->list().names()[static_cast<std::size_t>(n)]))
            new QTreeWidgetItem(
                item,
                {QStringLiteral("Note, %1: %2").arg(NoteDateText(kept.changed), QString::fromStdString(kept.text))});
        item->setExpanded(item->childCount() > 0);
    }
    if (names.isEmpty()) {
        runner_->stop();
        // A lookup still under way belongs to the former list. Raising the count makes the worker
        // skip it, or makes its queued answer be dropped on arrival.
        ++*lastSeenAsked_;
        note->setText(QStringLiteral("No names are watched: type a horse, jockey or trainer above and press Add."));
        return;
    }
    // Asked before today's reports are checked: the kept days can be searched even when no day is
    // listed.
    lookUpLastSeen();
    // Kept as a member because the outcome and the rows name a report only by its index here. It
    // must stay the same list the running search was given.
    targets_ = targetSource_ ? targetSource_() : std::vector<SearchTarget>{};
    if (targets_.empty()) {
        runner_->stop();
        note->setText(QStringLiteral("No day is listed: the names are looked for once the day's reports are there."));
        return;
    }
    note->setText(QStringLiteral("Looking through %1 reports...").arg(targets_.size()));
    runner_->start(targets_, names_->list().needles(), kWatchHitLimit);
}

void TWatchDialog::stopSearch() { runner_->stop(); }

void TWatchDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Expects the fresh rows from refresh: the counts are appended to the row's text, so a second
// outcome on the same rows would append them twice.
void TWatchDialog::showOutcome(const std::shared_ptr<const SearchOutcome>& outcome) {
    outcome_ = outcome;
    const auto summary = SummariseWatched(*outcome, names_->list());
    int found = 0;
    for (const WatchedName& watched : summary) {
        QTreeWidgetItem* item = tree->topLevelItem(static_cast<int>(watched.name));
        if (!item) continue;
        if (watched.reports.empty()) {
            item->setText(0, item->text(0) + QStringLiteral(" \u2014 not in today's reports"));
            continue;
        }
        ++found;
        item->setText(0, item->text(0) + QStringLiteral(" \u2014 %1 report%2")
                                             .arg(watched.reports.size())
                                             .arg(watched.reports.size() == 1 ? "" : "s"));
        // Today's reports first, above the notes and the past days.
        int at = 0;
        for (const WatchedReport& report : watched.reports) {
            const QString text =
                FromCp437(targets_[report.target].report) + QStringLiteral(" \u00B7 ") + racesText(report.races);
            auto* child = new QTreeWidgetItem({text});
            // The two places together identify a hit, and chooseItem reads them back. Only report
            // rows carry the target role, which is how they are told from note rows.
            child->setData(0, kTargetRole, static_cast<qulonglong>(report.target));
            child->setData(0, kNameRole, static_cast<qulonglong>(watched.name));
            item->insertChild(at++, child);
        }
        item->setExpanded(true);
    }
    note->setText(QStringLiteral(
                      "%1 of %2 names appear in today's reports. Enter or a double click shows a report or a past day.")
                      .arg(found)
                      .arg(summary.size()));
}

// Runs on the window's thread and copies all that the worker needs: the names, the date to pass
// over and the folder. The count is shared by pointer, so the worker can read it without touching
// the panel.
void TWatchDialog::lookUpLastSeen() {
    // Raised even when the history turns out unusable, so that answers to earlier requests are
    // dropped in any case.
    const int asked = ++*lastSeenAsked_;
    ProgramHistory& history = ProgramHistory::get();
    if (!history.usable()) return;  // the status bar said why at the start
    // Decoding and checking the kept days takes milliseconds a name: on the worker.
    QPointer<TWatchDialog> self(this);
    history.run([self, asked, latest = lastSeenAsked_, names = names_->list().names(),
                 skip = raceDate_ ? raceDate_() : std::string(), folder = history.daysFolder()](HistoryDb& db) {
        std::vector<std::optional<LastSeen>> seen;
        try {
            // Saves the work when a newer request is waiting. If requests 4 and 5 are queued
            // before the worker gets to them, job 4 finds 5 in the count and returns, and only job
            // 5 searches.
            if (!db.usable() || *latest != asked) return;
            KeptDays days(db, folder);
            seen = FindLastSeen(days, names, skip);
        } catch (const std::exception&) {
            return;  // the past days cannot be read now; the rows without them stand
        }
        // The worker ends before the window and its panel go (the window's destructor waits).
        QMetaObject::invokeMethod(
            self.data(),
            [self, asked, seen = std::move(seen)] {
                // Checked a second time because the list may have changed after the worker's own
                // check, while the search ran or the answer sat in the event queue.
                if (self && asked == *self->lastSeenAsked_) self->showLastSeen(seen);
            },
            Qt::QueuedConnection);
    });
}

// Entry n belongs to row n, which holds because the caller has dropped outdated answers. A name
// with no entry gets no row.
void TWatchDialog::showLastSeen(const std::vector<std::optional<LastSeen>>& seen) {
    lastSeen_ = seen;
    for (std::size_t n = 0; n < seen.size(); ++n) {
        QTreeWidgetItem* item = tree->topLevelItem(static_cast<int>(n));
        if (!item || !seen[n]) continue;
        const LastSeen& last = *seen[n];
        QString text =
            QStringLiteral("Last seen %1 \u00B7 %2").arg(QString::fromStdString(last.raceDate), FromCp437(last.report));
        // Without a race above 0, the row gives only the date and the report.
        if (last.race > 0) text += QStringLiteral(" \u00B7 Race %1").arg(last.race);
        // Appended at the end, while showOutcome inserts from the top. Today's reports therefore
        // come first whichever answer arrives first.
        auto* row = new QTreeWidgetItem(item, {text});
        row->setData(0, kLastSeenRole, static_cast<qulonglong>(n));
        item->setExpanded(true);
    }
}

// Name rows have no parent and do nothing here. Note rows carry neither role and fall through both
// checks.
void TWatchDialog::chooseItem(QTreeWidgetItem* item) {
    if (!item || !item->parent()) return;
    if (const QVariant n = item->data(0, kLastSeenRole); n.isValid()) {
        const auto at = n.toULongLong();
        if (at < lastSeen_.size() && lastSeen_[at]) emit pastDayChosen(*lastSeen_[at]);
        return;
    }
    // The validity check is needed because a missing value would read as 0 and pass for the first
    // report.
    if (!outcome_ || !item->data(0, kTargetRole).isValid()) return;
    const auto target = item->data(0, kTargetRole).toULongLong();
    const auto name = item->data(0, kNameRole).toULongLong();
    // Takes the first hit that matches both places. For report 2 and name 0, a hit of name 1 in
    // report 2 is passed over. When no kept hit matches, nothing is emitted.
    for (const ReportHit& hit : outcome_->hits) {
        if (hit.target == target && hit.needle == name) {
            emit hitChosen(targets_[target], hit.line, hit.column, FromCp437(names_->list().names()[name]));
            return;
        }
    }
}

void TWatchDialog::addName() {
    QString why;
    if (!names_->add(nameEdit->text(), &why)) {
        // Both texts go into one arg call, so a "%2" typed as part of a name is shown as it is and
        // not replaced by the reason. The field keeps its text for correcting.
        note->setText(QStringLiteral("\u201C%1\u201D is not added: %2.").arg(nameEdit->text().trimmed(), why));
        return;
    }
    // By now the changed signal has already run refresh, which also rewrote the note.
    nameEdit->clear();
}

void TWatchDialog::removeSelected() {
    QTreeWidgetItem* item = tree->currentItem();
    if (!item) return;
    // A report, note or past day stands for the name above it, so Remove works from any row of the
    // group.
    if (item->parent()) item = item->parent();
    const int n = item->data(0, kNameRole).toInt();
    const QStringList names = names_->names();
    // The removal triggers refresh, which deletes `item`; it must not be used after this call.
    if (n >= 0 && n < names.size()) names_->remove(names[n]);
}

}  // namespace morvanta
