// SPDX-License-Identifier: MIT
#include "app/UpDown.h"

#include <utility>

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace morvanta {

// Reduces a spin box to its arrows: the line edit is read-only, and its text stays empty until
// setSpokenText() supplies a function. The range has to be set before the position, because
// setValue() clamps to it: under Qt's default range of 0 to 99, a position of 150 would end up as
// 99. User steps raise valueChanged, while setPosition() holds it back.
TUpDown::TUpDown(int minimum, int maximum, int increment, int position, QWidget* parent) : QSpinBox(parent) {
    lineEdit()->setReadOnly(true);
    setRange(minimum, maximum);
    setSingleStep(increment);
    setPosition(position);
}

void TUpDown::setPosition(int position) {
    const QSignalBlocker block(this);
    setValue(position);
}

void TUpDown::setSpokenText(std::function<QString(int)> text) {
    spokenText_ = std::move(text);
    QPalette unseen = lineEdit()->palette();
    for (const auto role : {QPalette::Text, QPalette::HighlightedText, QPalette::Highlight})
        unseen.setColor(role, Qt::transparent);
    lineEdit()->setPalette(unseen);
    // The value itself has not changed, so the text is rebuilt here by hand with the new function.
    lineEdit()->setText(textFromValue(value()));
}

QRect TUpDown::upArrow() const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
}

QRect TUpDown::downArrow() const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, this);
}

// Just wide enough for the arrows.
QSize TUpDown::sizeHint() const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, this);
    return {upArrow().width() + 2 * frame + 4, QSpinBox::sizeHint().height()};
}

void TUpDown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Left and right would otherwise move the text cursor; stepBy() stops at the range ends.
    case Qt::Key_Right: stepBy(1); break;
    case Qt::Key_Left: stepBy(-1); break;
    default: QSpinBox::keyPressEvent(event);
    }
}

}  // namespace morvanta
