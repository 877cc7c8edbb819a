// SPDX-License-Identifier: MIT
// The "Options" dialog: followed track groups and report types, and the performance limit.
// Created once at start-up and reused; the main window fills it before each opening.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>

#include "app/UpDown.h"
#include "session/Day.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace morvanta {

class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    /// Where every spinner step writes the performance limit at once, so that a stepped value stays
    /// the setting even when the dialog is then closed without OK. An empty target writes nothing.
    void setLimitTarget(std::function<void(std::uint16_t)> target) { limitTarget_ = std::move(target); }
    /// Positions the spinner (clamped to 1..14) and shows its value, without writing the limit.
    void setSpinnerPosition(int value);
    /// Shows the choices as they stand: the report types, one checkable entry per track-group
    /// row (code page 437 text), the performance limit.
    void ShowChoice(const OptionsChoice& choice, const std::vector<std::string_view>& trackRows);
    /// The choices as the dialog now holds them; the limit counts as moved when it differs from
    /// the one ShowChoice showed.
    OptionsChoice Choice() const;

    QListWidget* TrackOptions = nullptr;   ///< one checkable entry per filled track-group row
    QListWidget* ReportOptions = nullptr;  ///< the report types A, X, E, B
    QLabel* emaxlabel = nullptr;
    QLabel* emaxpanel = nullptr;
    TUpDown* emaxupdown = nullptr;  ///< 1..14, no wrap-around
    QPushButton* CheckAllTracks = nullptr;
    QPushButton* ClearAllTracks = nullptr;
    QPushButton* OptionsOk = nullptr;

public slots:
    void emaxupdownClick();
    void CheckAllTracksClick();
    void ClearAllTracksClick();
    void OptionsOkClick();

private:
    void setAllTracks(bool checked);

    std::function<void(std::uint16_t)> limitTarget_;
    int shownLimit_ = 7;
};

}  // namespace morvanta
