// SPDX-License-Identifier: MIT
// A one-line label that never widens its window: a text longer than its room is cut with "…",
// and the whole text stays its tool tip and what a screen reader reads; while it says nothing, a
// screen reader reads what it is for.
#pragma once

#include <QLabel>

namespace morvanta {

class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    /// Room for a few characters only: the window's width is the layout's, never the text's.
    QSize minimumSizeHint() const override;

    /// The name a screen reader reads while the label is empty ("Outcome", say). Kept apart from
    /// the accessible name, which would hide the text from it.
    void setNameWhenEmpty(const QString& name) { nameWhenEmpty_ = name; }
    const QString& nameWhenEmpty() const noexcept { return nameWhenEmpty_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString nameWhenEmpty_;
};

}  // namespace morvanta
