// SPDX-License-Identifier: MIT
#include "app/Accessibility.h"

#include <QAccessibleActionInterface>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusFrame>
#include <QLineEdit>
#include <QMenu>
#include <QSizeGrip>
#include <QSplitterHandle>
#include <QToolButton>
#include <QWindow>

namespace morvanta {
namespace {

// The label as a screen reader sees it: its own name and text, and a Press action.
class PressableLabelInterface : public QAccessibleWidget {
public:
    // The button role makes a screen reader announce the label as something to press, where a
    // plain QLabel is read as static text.
    explicit PressableLabelInterface(TPressableLabel* label) : QAccessibleWidget(label, QAccessible::Button) {}

    // An accessible name set on the widget wins. Only an empty one lets the label's text stand in,
    // and simplified() folds its line breaks and runs of blanks: "Open\n  file" is read as "Open
    // file".
    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        if (kind == QAccessible::Name && own.isEmpty())
            return static_cast<const QLabel*>(widget())->text().simplified();
        return own;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // The signal is emitted on the label itself, so whatever is connected to pressed() runs
        // for the screen reader too. An action of another name does nothing.
        if (action == pressAction()) emit static_cast<TPressableLabel*>(widget())->pressed();
    }
};

// Qt calls this with one class name after another, from the object's own class up through its
// bases. The name therefore carries the namespace, as the meta-object has it, and a match makes
// the cast below valid. Null passes the question on to the next factory.
QAccessibleInterface* pressableLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("morvanta::TPressableLabel") && object && object->isWidgetType())
        return new PressableLabelInterface(static_cast<TPressableLabel*>(object));
    return nullptr;
}

// The child widgets of `widget` a screen reader meets: those on show with it, in Qt's own order and
// leaving out what Qt's own interfaces leave out.
QWidgetList shownChildren(const QWidget* widget) {
    // The list is built anew on each call and kept nowhere, so it follows widgets as they are
    // shown, hidden or deleted.
    QWidgetList shown;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isVisibleTo() asks whether the child would show if `widget` did, so a container not yet
        // on show still lists its children. A child that is a window of its own, such as a dialog,
        // is reached through the application instead.
        if (!child || child->isWindow() || !child->isVisibleTo(widget) || qobject_cast<QMenu*>(child) ||
            qobject_cast<QFocusFrame*>(child) || qobject_cast<QSizeGrip*>(child) ||
            qobject_cast<QSplitterHandle*>(child))  // grips serve the mouse alone
            continue;
        const QString name = child->objectName();
        if (name == QLatin1String("qt_rubberband") || name == QLatin1String("qt_qmainwindow_extended_splitter") ||
            name == QLatin1String("qt_spinbox_lineedit"))
            continue;
        shown.append(child);
    }
    return shown;
}

// A container (a window, a dialog, a status bar, a splitter, a plain widget of others) with its
// shown children only.
class ShownChildrenInterface : public QAccessibleWidget {
public:
    ShownChildrenInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    int childCount() const override { return static_cast<int>(shownChildren(widget()).size()); }
    // Children may have been hidden since the reader asked for the count, so the index is checked
    // against a fresh list and one past its end gives null.
    QAccessibleInterface* child(int index) const override {
        const QWidgetList shown = shownChildren(widget());
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }
    // Searches the same list child() indexes, so the two agree. A hidden child, or an interface
    // with no widget behind it, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
        return static_cast<int>(shownChildren(widget()).indexOf(static_cast<QWidget*>(child->object())));
    }
};

// The program with its windows on show only.
QObjectList shownWindows() {
    QObjectList shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
        // The objects behind the root interfaces are kept, not the QWindows, because
        // indexOfChild() compares them with child->object(). A window without a root is left out,
        // so the list never holds null.
        if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object()) shown.append(root->object());
    }
    return shown;
}

class ShownWindowsInterface : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(shownWindows().size()); }
    QAccessibleInterface* child(int index) const override {
        const QObjectList shown = shownWindows();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(shownWindows().indexOf(child->object())) : -1;
    }
};

// Qt asks the factories for the most derived class first: the program's own classes are taken to
// be the Qt class they derive from.
QAccessibleInterface* shownOnlyFactory(const QString& className, QObject* object) {
    // This answers only when asked for the object's own class. When Qt goes on to the base class
    // names, the name no longer matches and null leaves the object to the other factories.
    if (!object) return nullptr;
    if (object == qApp)
        return className == QLatin1String(object->metaObject()->className()) ? new ShownWindowsInterface : nullptr;
    if (!object->isWidgetType() || className != QLatin1String(object->metaObject()->className())) return nullptr;
    // Climbs out of the program's namespace; 10 is the length of "morvanta::". So
    // morvanta::TArchivePicker ends at QDialog and gets the Dialog role, while
    // morvanta::TPressableLabel ends at QLabel, matches nothing below and stays with its own
    // factory.
    const QMetaObject* qtClass = object->metaObject();
    while (qtClass && qstrncmp(qtClass->className(), "morvanta::", 10) == 0) qtClass = qtClass->superClass();
    if (!qtClass) return nullptr;
    const QLatin1String base(qtClass->className());
    auto* widget = static_cast<QWidget*>(object);
    // The match is on the exact class: a QFileDialog stops at its own name, not at QDialog, and
    // keeps the interface Qt gives it.
    if (base == QLatin1String("QWidget")) return new ShownChildrenInterface(widget, QAccessible::Client);
    if (base == QLatin1String("QDialog")) return new ShownChildrenInterface(widget, QAccessible::Dialog);
    if (base == QLatin1String("QMainWindow")) return new ShownChildrenInterface(widget, QAccessible::Window);
    if (base == QLatin1String("QStatusBar")) return new ShownChildrenInterface(widget, QAccessible::StatusBar);
    if (base == QLatin1String("QSplitter")) return new ShownChildrenInterface(widget, QAccessible::Splitter);
    return nullptr;
}

}  // namespace

// Qt caches the interface it makes for an object, so one queried before this call keeps the
// interface it already has.
void InstallShownOnlyAccessibility() { QAccessible::installFactory(shownOnlyFactory); }

void EnableNamedClearButton(QLineEdit& edit) {
    // Must come first: this is what creates the tool button that the search below finds.
    edit.setClearButtonEnabled(true);
    for (QToolButton* button : edit.findChildren<QToolButton*>())
        if (button->accessibleName().isEmpty()) button->setAccessibleName(QStringLiteral("Clear the text"));
}

TPressableLabel::TPressableLabel(QWidget* parent) : QLabel(parent) {
    // The initialiser of a static local runs once, so the first label made installs the factory
    // and later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(pressableLabelFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace morvanta
