// SPDX-License-Identifier: MIT
// The past days in windows of their own: the list of kept days, one kept day opened read-only
// with the viewer, list and find of the main window, and Find in Past Days.
#pragma once

#include <QDialog>
#include <QMainWindow>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/KeptDays.h"
#include "history/PastSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace morvanta {

class TFindBar;
class TReportViewer;

/// One kept day, read-only: its reports listed, the one chosen in the viewer. Nothing of the
/// day on show in the main window is touched.
class TPastDayWindow : public QMainWindow {
    Q_OBJECT

public:
    TPastDayWindow(const KeptDay& day, std::vector<KeptReport> reports, QWidget* parent = nullptr);

    const KeptDay& day() const noexcept { return day_; }
    /// Shows report `name` at `line` (from 0), the match of `length` bytes at `column` selected.
    bool showReport(const std::string& name, std::size_t line = 0, std::size_t column = 0, std::size_t length = 0);
    QString shownReport() const;
    /// The line of the report on show where the viewer's cursor is, as the viewer shows it.
    QString currentLine() const;

    QListWidget* reportList = nullptr;
    TReportViewer* viewer = nullptr;
    TFindBar* findBar = nullptr;

private:
    KeptDay day_;
    std::vector<KeptReport> reports_;
};

/// Archive, Past Days: the kept days, newest first; Enter or a double click opens one.
class TPastDaysDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPastDaysDialog(QWidget* parent = nullptr);
    void reload();
    QTreeWidget* list = nullptr;
    QLabel* note = nullptr;
};

/// Find, Find in Past Days: a name or words across every kept day, hits grouped by day, newest
/// first; Enter opens the day's report at the line.
class TPastFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit TPastFindDialog(QWidget* parent = nullptr);
    ~TPastFindDialog() override;

    /// Starts the search of the text in the box.
    void search();
    /// Whether a search still runs.
    bool searching() const noexcept { return running_ > 0; }
    /// Offered each hit chosen first: true when it showed the hit itself (the day on show in
    /// the main window is the hit's), so no past-day window opens.
    using TodayOpener = std::function<bool(const KeptDay& day, const PastHit& hit)>;
    void setTodayOpener(TodayOpener opener) { openToday_ = std::move(opener); }

    QLineEdit* textEdit = nullptr;
    QCheckBox* wholeWords = nullptr;
    QTreeWidget* hits = nullptr;
    QLabel* note = nullptr;

signals:
    void finished();

private:
    void addDay(const PastDayHits& day);
    void openHit(QTreeWidgetItem* item);

    std::vector<PastDayHits> days_;
    TodayOpener openToday_;
    std::shared_ptr<std::atomic<bool>> stop_;
    int running_ = 0;
    unsigned generation_ = 0;
};

/// Opens a kept day in a past-day window of its own (one per day), at the report and line when
/// given; shows what failed in a message box.
TPastDayWindow* OpenPastDay(QWidget* parent, std::int64_t dayId, const std::string& report = {}, std::size_t line = 0,
                            std::size_t column = 0, std::size_t length = 0);

}  // namespace morvanta
