// SPDX-License-Identifier: MIT
// The schedule options dialog and its text-less up-down spinners.
#include "app/SimoForm.h"

#include <algorithm>
#include <tuple>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainForm.h"

namespace morvanta {

// ---- UpDownSpinner -----------------------------------------------------------------------------

namespace {

/// Draws a focus frame around the spinner, which has no text cursor to show it holds the keys.
class FocusFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->hasFocus()) {
                QPainter painter(widget);
                QStyleOptionFocusRect option;
                option.initFrom(widget);
                widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
            }
        }
        return false;
    }
};

}  // namespace

UpDownSpinner::UpDownSpinner(int minimum, int maximum, int increment, int position, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      increment_(std::max(1, increment)),
      position_(std::clamp(position, minimum_, maximum_)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    installEventFilter(new FocusFrame(this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (auto [button, arrow, name, steps] :
         {std::tuple{up_, Qt::UpArrow, "Up", 1}, std::tuple{down_, Qt::DownArrow, "Down", -1}}) {
        button->setArrowType(arrow);
        button->setAccessibleName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setFixedSize(22, 16);
        connect(button, &QToolButton::clicked, this, [this, steps = steps] {
            setFocus(Qt::MouseFocusReason);
            stepBy(steps);
        });
        layout->addWidget(button);
    }
}

void UpDownSpinner::setPosition(int position) { position_ = std::clamp(position, minimum_, maximum_); }

void UpDownSpinner::stepBy(int steps) {
    const int next = std::clamp(position_ + steps * increment_, minimum_, maximum_);
    if (next == position_) return;
    position_ = next;
    emit stepped();
}

void UpDownSpinner::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: stepBy(1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: stepBy(-1); break;
    default: QWidget::keyPressEvent(event);
    }
}

// ---- TSimoOpts ---------------------------------------------------------------------------------

TSimoOpts::TSimoOpts(QWidget* parent) : QDialog(parent) {
    if (auto* main = qobject_cast<TMainForm*>(parent)) stored_ = &main->scheduleSettings();
    BuildWindow();
    FormCreate();
}

TSimoOpts::TSimoOpts(SimoSettings& stored, QWidget* parent) : QDialog(parent), stored_(&stored) {
    BuildWindow();
    FormCreate();
}

void TSimoOpts::BuildWindow() {
    setObjectName(QStringLiteral("SimoOpts"));
    setWindowTitle(QStringLiteral("SimoOpts"));
    setFixedSize(640, 480);

    OPTIMUMlabel = new QLabel(QStringLiteral("OPTIMUM lines per page"), this);
    MAXIMUMlabel = new QLabel(QStringLiteral("MAXIMUM lines per page"), this);
    OptimumLines = new UpDownSpinner(32, 64, 4, 32, this);
    MaximumLines = new UpDownSpinner(32, 64, 4, 64, this);
    OptimumPanel = new QLabel(QStringLiteral("32"), this);
    MaximumPanel = new QLabel(QStringLiteral("64"), this);
    x2 = new QCheckBox(QStringLiteral("Use 2-up format if it fits on a single page"), this);
    OK = new QPushButton(QStringLiteral("OK"), this);

    OPTIMUMlabel->setObjectName(QStringLiteral("OPTIMUMlabel"));
    MAXIMUMlabel->setObjectName(QStringLiteral("MAXIMUMlabel"));
    OptimumLines->setObjectName(QStringLiteral("OptimumLines"));
    MaximumLines->setObjectName(QStringLiteral("MaximumLines"));
    OptimumPanel->setObjectName(QStringLiteral("OptimumPanel"));
    MaximumPanel->setObjectName(QStringLiteral("MaximumPanel"));
    x2->setObjectName(QStringLiteral("x2"));
    OK->setObjectName(QStringLiteral("OK"));
    OptimumLines->setAccessibleName(OPTIMUMlabel->text());
    MaximumLines->setAccessibleName(MAXIMUMlabel->text());

    for (QLabel* panel : {OptimumPanel, MaximumPanel}) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFixedSize(64, 36);
        QFont font = panel->font();
        font.setPointSize(14);
        font.setBold(true);
        panel->setFont(font);
    }

    // Each spinner stands right of its panel.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(48, 48, 48, 32);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(24);
    grid->addWidget(OPTIMUMlabel, 0, 0);
    grid->addWidget(OptimumPanel, 0, 1);
    grid->addWidget(OptimumLines, 0, 2);
    grid->addWidget(MAXIMUMlabel, 1, 0);
    grid->addWidget(MaximumPanel, 1, 1);
    grid->addWidget(MaximumLines, 1, 2);
    grid->addWidget(x2, 2, 0, 1, 4);
    grid->addWidget(OK, 4, 3, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    connect(OptimumLines, &UpDownSpinner::stepped, this, &TSimoOpts::OptimumLinesClick);
    connect(MaximumLines, &UpDownSpinner::stepped, this, &TSimoOpts::MaximumLinesClick);
    connect(x2, &QCheckBox::toggled, this, &TSimoOpts::x2Click);
    connect(OK, &QPushButton::clicked, this, &TSimoOpts::OKClick);
}

void TSimoOpts::setStoredSettings(SimoSettings* stored) { stored_ = stored; }

void TSimoOpts::FormCreate() { LoadFromStored(); }

void TSimoOpts::LoadFromStored() {
    model_.load(stored_ ? *stored_ : SimoSettings{});
    ShowWorking();
    x2->setChecked(model_.working().twoUp);
    model_.setTwoUp(x2->isChecked());
}

void TSimoOpts::ShowWorking() {
    const SimoSettings& work = model_.working();
    OptimumLines->setPosition(work.optimum);
    MaximumLines->setPosition(work.maximum);
    OptimumPanel->setText(QString::number(work.optimum));
    MaximumPanel->setText(QString::number(work.maximum));
}

void TSimoOpts::OptimumLinesClick() {
    model_.setOptimum(static_cast<std::uint16_t>(OptimumLines->position()));
    ShowWorking();
}

void TSimoOpts::MaximumLinesClick() {
    model_.setMaximum(static_cast<std::uint16_t>(MaximumLines->position()));
    ShowWorking();
}

void TSimoOpts::x2Click() { model_.setTwoUp(x2->isChecked()); }

void TSimoOpts::OKClick() {
    if (stored_) *stored_ = model_.working();
    accept();
}

void TSimoOpts::FormClose() {}

void TSimoOpts::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

bool TSimoOpts::KeyReachesForm() const {
    const QWidget* focus = focusWidget();
    return focus == nullptr || focus == this;
}

void TSimoOpts::ShowMessage(const QString& text) {
    if (messageHook) {
        messageHook(text);
        return;
    }
    QMessageBox::information(this, windowTitle(), text);
}

void TSimoOpts::FormKeyDown() { ShowMessage(QStringLiteral("KEYDOWN")); }
void TSimoOpts::FormKeyPress() { ShowMessage(QStringLiteral("KEYPRESS")); }
void TSimoOpts::FormKeyUp() { ShowMessage(QStringLiteral("KEYUP")); }

void TSimoOpts::keyPressEvent(QKeyEvent* event) {
    // Keys of the controls that they leave unused climb up to the dialog; they keep the
    // dialog's standard handling (Escape closes, Enter presses OK) and raise no message.
    if (!KeyReachesForm()) {
        QDialog::keyPressEvent(event);
        return;
    }
    FormKeyDown();
    if (!event->text().isEmpty()) FormKeyPress();
    event->accept();
}

void TSimoOpts::keyReleaseEvent(QKeyEvent* event) {
    if (!KeyReachesForm()) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    FormKeyUp();
    event->accept();
}

}  // namespace morvanta
