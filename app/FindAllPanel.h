// SPDX-License-Identifier: MIT
// "Find in All Reports": the text searched in every report file of the day, listed or not, on
// a worker thread; the hits in a list of report, race and line, in a panel the window shows
// below the viewer. Enter or a click on a hit shows that report at the line and the panel stays;
// Escape puts it away. Typing on stops a running search and starts the next.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "search/ReportSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace morvanta {

class TSearchRunner;

class TFindAllPanel : public QWidget {
    Q_OBJECT

public:
    using TargetSource = std::function<std::vector<SearchTarget>()>;
    explicit TFindAllPanel(TargetSource targets, QWidget* parent = nullptr);

    /// Takes the focus to its text (`text`, or the last one, selected) and searches unless the
    /// list already holds that search; the window shows the panel.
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
    QCheckBox* wholeWords = nullptr;
    QListWidget* results = nullptr;
    QLabel* summary = nullptr;

signals:
    /// A hit was chosen: its report, the line and column of the match, the text and how it was
    /// matched.
    void hitChosen(const SearchTarget& target, std::size_t line, std::size_t column, const QString& text,
                   bool matchCase, bool wholeWords);
    /// Escape: the window puts the panel away.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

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
    bool searchedWords_ = false;
};

}  // namespace morvanta
