// SPDX-License-Identifier: MIT
// The watch list as the window keeps it: the names in the settings, a signal when they change,
// and the "Watched Today" panel that lists them with the reports and races they appear in, their
// notes, and the other kept day that last held each.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QWidget>

#include "history/PastSearch.h"
#include "search/ReportSearch.h"
#include "search/WatchList.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace morvanta {

class TNoteKeeper;
class TSearchRunner;

class TWatchNames : public QObject {
    Q_OBJECT

public:
    /// The names remembered in the database (or, without it, in the settings).
    explicit TWatchNames(QObject* parent = nullptr);

    const WatchList& list() const noexcept { return list_; }
    QStringList names() const;
    /// Adds a typed name; false with the reason in `why` when it is not taken.
    bool add(const QString& name, QString* why = nullptr);
    bool remove(const QString& name);

signals:
    void changed();

private:
    void save();
    WatchList list_;
    bool inDatabase_ = false;
};

/// Where the watched names appear in the day's reports, with each name's notes and where it
/// stood last in the other kept days; a double click on a report shows it at the name's first
/// line there. The window shows it below the viewer.
class TWatchDialog : public QWidget {
    Q_OBJECT

public:
    using TargetSource = std::function<std::vector<SearchTarget>()>;
    /// The race date of the day on show ("Sat 18-Jan-2020"), passed over in the kept days.
    using RaceDateSource = std::function<std::string()>;
    TWatchDialog(TWatchNames* names, TNoteKeeper* notes, TargetSource targets, RaceDateSource raceDate,
                 QWidget* parent = nullptr);

    /// Searches the day again and shows the list.
    void refresh();
    /// Stops a running search and waits for it (before the day's files change).
    void stopSearch();

    QLineEdit* nameEdit = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* note = nullptr;

signals:
    /// A report was chosen: the target, the line and column of the name's first place there, the name.
    void hitChosen(const SearchTarget& target, std::size_t line, std::size_t column, const QString& name);
    /// A name's last day was chosen: the kept day, and the name's place in its report.
    void pastDayChosen(const LastSeen& seen);
    /// Close or Escape: the window puts the panel away.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addName();
    void removeSelected();
    void showOutcome(const std::shared_ptr<const SearchOutcome>& outcome);
    /// Asks the past days' worker where each name stood last; the answer comes as showLastSeen.
    void lookUpLastSeen();
    void showLastSeen(const std::vector<std::optional<LastSeen>>& seen);
    void chooseItem(QTreeWidgetItem* item);

    TWatchNames* names_;
    TNoteKeeper* notes_;
    TargetSource targetSource_;
    RaceDateSource raceDate_;
    /// The lookup whose answer is shown; earlier ones are dropped, and skipped if not begun.
    std::shared_ptr<std::atomic<int>> lastSeenAsked_ = std::make_shared<std::atomic<int>>(0);
    TSearchRunner* runner_;
    std::vector<SearchTarget> targets_;
    std::shared_ptr<const SearchOutcome> outcome_;
    std::vector<std::optional<LastSeen>> lastSeen_;  ///< by name, as shown
};

}  // namespace morvanta
