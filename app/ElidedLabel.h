// SPDX-License-Identifier: MIT
// A one-line label that never widens its window: a text longer than its room is cut with "…",
// and the whole text stays its tool tip and what a screen reader reads.
#pragma once

#include <QLabel>

namespace morvanta {

class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    /// Room for a few characters only: the window's width is the layout's, never the text's.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvanta
