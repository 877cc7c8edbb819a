// SPDX-License-Identifier: MIT
// "Find in All Reports": the text searched in every report file of the day, listed or not, on
// a worker thread; the hits in a list of report, race and line. Enter or a click on a hit shows
// that report at the line. Typing on stops a running search and starts the next.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "search/ReportSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTimer;

namespace morvanta {

class TSearchRunner;

class TFindAllDialog : public QDialog {
    Q_OBJECT

public:
    using TargetSource = std::function<std::vector<SearchTarget>()>;
    explicit TFindAllDialog(TargetSource targets, QWidget* parent = nullptr);

    /// Shows the dialog with the focus in its text (`text`, or the last one, selected).
    void openWith(const QString& text = QString());
    /// Stops a running search and waits for it (before the day's files change).
    void stopSearch();
    /// Searches now for the text in the box, without waiting for the typing to pause.
    void searchNow();
    bool searching() const;

    /// The text of a hit as the list shows it: "E05Aqu · Race 5 · line 214: 39 +Silver Tide".
    static QString HitText(const std::string& report, const ReportHit& hit);

    QLineEdit* textEdit = nullptr;
    QCheckBox* matchCase = nullptr;
    QListWidget* results = nullptr;
    QLabel* summary = nullptr;
    QProgressBar* progress = nullptr;

signals:
    /// A hit was chosen: its report, the line and column of the match, the text and its case.
    void hitChosen(const SearchTarget& target, std::size_t line, std::size_t column, const QString& text,
                   bool matchCase);

private:
    void showOutcome(const std::shared_ptr<const SearchOutcome>& outcome);
    void choose(QListWidgetItem* item);

    TargetSource targetSource_;
    TSearchRunner* runner_;
    QTimer* typingPause_;
    QTimer* progressTick_;
    std::vector<SearchTarget> targets_;
    std::shared_ptr<const SearchOutcome> outcome_;
    QString searchedText_;
    bool searchedCase_ = false;
};

}  // namespace morvanta
