// SPDX-License-Identifier: MIT
// The schedule options dialog and its text-less up-down spinners.
#include "app/SimoForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MainForm.h"

namespace morvanta {

// ---- TSimoOpts ---------------------------------------------------------------------------------

TSimoOpts::TSimoOpts(QWidget* parent) : QDialog(parent) {
    // Edits the schedule's page options on working copies held by a model, with the controls only
    // showing what the model holds. Both constructors build the controls and then load the stored
    // settings; each change of a control goes to the model, and the spinners and panels are
    // refreshed from it. Only OK copies the working values back through the stored pointer, which
    // is not owned and may be null. Keys typed at the dialog itself, not at a control, raise
    // messages instead of the usual dialog handling.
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

    OPTIMUMlabel = new QLabel(QStringLiteral("&OPTIMUM lines per page"), this);
    MAXIMUMlabel = new QLabel(QStringLiteral("MA&XIMUM lines per page"), this);
    OptimumLines = new TUpDown(32, 64, 4, 32, this);
    MaximumLines = new TUpDown(32, 64, 4, 64, this);
    // These captions stand only until FormCreate() loads the settings, at the end of either
    // constructor.
    OptimumPanel = new QLabel(QStringLiteral("32"), this);
    MaximumPanel = new QLabel(QStringLiteral("64"), this);
    x2 = new QCheckBox(QStringLiteral("&Use 2-up format if it fits on a single page"), this);
    OK = new QPushButton(QStringLiteral("OK"), this);

    OPTIMUMlabel->setObjectName(QStringLiteral("OPTIMUMlabel"));
    MAXIMUMlabel->setObjectName(QStringLiteral("MAXIMUMlabel"));
    OptimumLines->setObjectName(QStringLiteral("OptimumLines"));
    MaximumLines->setObjectName(QStringLiteral("MaximumLines"));
    OptimumPanel->setObjectName(QStringLiteral("OptimumPanel"));
    MaximumPanel->setObjectName(QStringLiteral("MaximumPanel"));
    x2->setObjectName(QStringLiteral("x2"));
    OK->setObjectName(QStringLiteral("OK"));
    // The buddy gives the label's underlined letter its effect: Alt+O moves the focus to the
    // optimum spinner, Alt+X to the maximum one.
    OPTIMUMlabel->setBuddy(OptimumLines);
    MAXIMUMlabel->setBuddy(MaximumLines);
    OptimumLines->setAccessibleName(QStringLiteral("OPTIMUM lines per page"));
    MaximumLines->setAccessibleName(QStringLiteral("MAXIMUM lines per page"));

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
    // The empty stretching column and row take up the spare space, which pushes OK into the bottom
    // right corner.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);

    // Connected last, since the spinner slots refresh both spinners and both panels and need them
    // all to exist.
    connect(OptimumLines, &QSpinBox::valueChanged, this, &TSimoOpts::OptimumLinesClick);
    connect(MaximumLines, &QSpinBox::valueChanged, this, &TSimoOpts::MaximumLinesClick);
    connect(x2, &QCheckBox::toggled, this, &TSimoOpts::x2Click);
    connect(OK, &QPushButton::clicked, this, &TSimoOpts::OKClick);
}

// Swaps the pointer only; the controls keep their values until LoadFromStored() is called.
void TSimoOpts::setStoredSettings(SimoSettings* stored) { stored_ = stored; }

void TSimoOpts::FormCreate() { LoadFromStored(); }

void TSimoOpts::LoadFromStored() {
    // Without attached settings the dialog starts from a default SimoSettings.
    model_.load(stored_ ? *stored_ : SimoSettings{});
    ShowWorking();
    x2->setChecked(model_.working().twoUp);
    // The box emits toggled only when its state changes, so x2Click() may not have run; this makes
    // the model agree with the box either way.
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
    model_.setOptimum(static_cast<std::uint16_t>(OptimumLines->value()));
    // Shows what the model holds after the change rather than what the spinner sent, so the
    // controls and the values OK would store stay in step.
    ShowWorking();
}

void TSimoOpts::MaximumLinesClick() {
    model_.setMaximum(static_cast<std::uint16_t>(MaximumLines->value()));
    ShowWorking();
}

void TSimoOpts::x2Click() { model_.setTwoUp(x2->isChecked()); }

void TSimoOpts::OKClick() {
    // With nothing attached, OK still closes the dialog but stores nothing.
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
    // No focus widget inside the dialog counts as the dialog holding the focus.
    return focus == nullptr || focus == this;
}

void TSimoOpts::ShowMessage(const QString& text) {
    // A hook replaces the message box entirely, so no modal loop starts and the key handler
    // returns at once.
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
    // A key that yields no text, such as Shift alone, raises KEYDOWN but no KEYPRESS.
    if (!event->text().isEmpty()) FormKeyPress();
    // The event ends here without reaching QDialog, so Escape does not close the dialog while the
    // dialog itself has the focus.
    event->accept();
}

void TSimoOpts::keyReleaseEvent(QKeyEvent* event) {
    // The same test as for a press, made afresh: if the focus moves while a key is down, press and
    // release can take different paths.
    if (!KeyReachesForm()) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    FormKeyUp();
    event->accept();
}

}  // namespace morvanta
