// SPDX-License-Identifier: MIT
// The "SimoOpts" dialog, created once at start-up and reused: optimum and maximum lines per page
// of the printed schedule and the two-up choice, edited as working copies and stored only by OK.
#pragma once

#include <functional>

#include <QDialog>
#include <QWidget>

#include "app/UpDown.h"
#include "schedule/Schedule.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace morvanta {

class TSimoOpts : public QDialog {
    Q_OBJECT

public:
    /// A dialog whose OK stores into the schedule settings of `parent` when that is the main
    /// window; otherwise attach the settings with setStoredSettings().
    explicit TSimoOpts(QWidget* parent = nullptr);
    /// A dialog whose OK stores into `stored`, which must outlive it.
    explicit TSimoOpts(SimoSettings& stored, QWidget* parent = nullptr);

    /// The settings OK writes to and every opening starts from.
    void setStoredSettings(SimoSettings* stored);
    SimoSettings* storedSettings() const { return stored_; }

    /// Spinners, panels, working copies and the x2 box from the stored settings.
    void LoadFromStored();
    /// The working copies OK would store.
    const SimoSettings& working() const { return model_.working(); }

    /// Shows the messages of the key handlers; window tests replace it. Empty: a message box.
    std::function<void(const QString&)> messageHook;

    // ---- controls, by their role names ---------------------------------------------------------
    QLabel* OPTIMUMlabel = nullptr;
    QLabel* MAXIMUMlabel = nullptr;
    TUpDown* OptimumLines = nullptr;
    TUpDown* MaximumLines = nullptr;
    QLabel* OptimumPanel = nullptr;
    QLabel* MaximumPanel = nullptr;
    QCheckBox* x2 = nullptr;
    QPushButton* OK = nullptr;

public slots:
    void FormCreate();
    void OptimumLinesClick();
    void MaximumLinesClick();
    void x2Click();
    void OKClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    /// Spinner positions and panel captions from the working copies.
    void ShowWorking();
    void ShowMessage(const QString& text);
    /// True when the dialog itself holds the keyboard focus, so a key was typed at it and not
    /// at one of its controls.
    bool KeyReachesForm() const;
    void FormClose();
    void FormKeyDown();
    void FormKeyPress();
    void FormKeyUp();

    SimoSettings* stored_ = nullptr;
    SimoOptionsModel model_;
};

}  // namespace morvanta
