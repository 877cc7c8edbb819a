// SPDX-License-Identifier: MIT
#include "app/ElidedLabel.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>

namespace morvanta {
namespace {

// The label as a screen reader sees it: its whole text, or what it is for while it has none.
class ElidedLabelInterface : public QAccessibleWidget {
public:
    explicit ElidedLabelInterface(TElidedLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    // For the name, an accessible name set on the label comes first, then its text with blanks
    // folded, then nameWhenEmpty(). The text is the whole one, even while paintEvent() shows it
    // cut.
    QString text(QAccessible::Text kind) const override {
        const auto* label = static_cast<const TElidedLabel*>(widget());
        if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
        if (!label->accessibleName().isEmpty()) return label->accessibleName();
        const QString text = label->text().simplified();
        return text.isEmpty() ? label->nameWhenEmpty() : text;
    }
};

// Null for any other class name lets Qt go on to its other factories.
QAccessibleInterface* elidedLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("morvanta::TElidedLabel") && object && object->isWidgetType())
        return new ElidedLabelInterface(static_cast<TElidedLabel*>(object));
    return nullptr;
}

}  // namespace

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    static const bool installed = [] {
        QAccessible::installFactory(elidedLabelFactory);
        return true;
    }();
    (void)installed;
}

// Without wrapping, a QLabel asks for the width of its whole text. Asking only for an "M" and the
// ellipsis lets a layout squeeze the label, and paintEvent() then cuts the text to fit.
QSize TElidedLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("M\u2026")));
    return hint;
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    // A text that fits comes back unchanged, which is how the next step tells whether it was cut.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // The tip tells the whole of a cut text.
    const QString tip = shown == text() ? QString() : text();
    // Set only on a change, as painting happens often. The tip belongs to this method: one set
    // from elsewhere is replaced at the next paint.
    if (toolTip() != tip) setToolTip(tip);
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace morvanta
