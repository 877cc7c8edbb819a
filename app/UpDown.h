// SPDX-License-Identifier: MIT
// The up-down control of every window: arrows only, stepped by mouse, arrow keys or wheel; the
// panel or label beside it shows what the position means. Nothing can be typed, so no
// half-typed text ever becomes a setting.
#pragma once

#include <functional>

#include <QSpinBox>

namespace morvanta {

class TUpDown : public QSpinBox {
    Q_OBJECT

public:
    /// Positions `minimum`..`maximum` in steps of `increment`, starting at `position`.
    TUpDown(int minimum, int maximum, int increment, int position, QWidget* parent = nullptr);

    /// Sets the position (kept within the range) without raising valueChanged: only the user's
    /// steps are reported.
    void setPosition(int position);

    /// The text a screen reader reads as the value; it is drawn in no colour, the arrows stay
    /// all that shows. Unset: no text at all.
    void setSpokenText(std::function<QString(int)> text);

    /// The screen rectangles of the two arrows, in the control's coordinates.
    QRect upArrow() const;
    QRect downArrow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QString textFromValue(int value) const override { return spokenText_ ? spokenText_(value) : QString(); }
    int valueFromText(const QString&) const override { return value(); }
    /// Right and left step as up and down do.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<QString(int)> spokenText_;
};

}  // namespace morvanta
