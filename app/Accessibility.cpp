// SPDX-License-Identifier: MIT
#include "app/Accessibility.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QToolButton>

namespace morvanta {
namespace {

// The label as a screen reader sees it: its own name and text, and a Press action.
class PressableLabelInterface : public QAccessibleWidget {
public:
    explicit PressableLabelInterface(TPressableLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return static_cast<const QLabel*>(widget())->text().simplified();
        return own;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) emit static_cast<TPressableLabel*>(widget())->pressed();
    }
};

QAccessibleInterface* pressableLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("morvanta::TPressableLabel") && object && object->isWidgetType())
        return new PressableLabelInterface(static_cast<TPressableLabel*>(object));
    return nullptr;
}

}  // namespace

void EnableNamedClearButton(QLineEdit& edit) {
    edit.setClearButtonEnabled(true);
    for (QToolButton* button : edit.findChildren<QToolButton*>())
        if (button->accessibleName().isEmpty()) button->setAccessibleName(QStringLiteral("Clear the text"));
}

TPressableLabel::TPressableLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(pressableLabelFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace morvanta
