// SPDX-License-Identifier: MIT
// "Go to Race": the races of the report on show, from its race header lines; Enter or a double
// click puts the chosen race at the top of the viewer.
#pragma once

#include <cstddef>
#include <vector>

#include <QDialog>

#include "search/RaceHeaders.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace morvanta {

class TGoToRace : public QDialog {
    Q_OBJECT

public:
    explicit TGoToRace(QWidget* parent = nullptr);

    /// Lists `races` of the report `report`, the race of `shownLine` selected, and shows the
    /// dialog (modal, without blocking).
    void offer(const QString& report, const std::vector<RaceHeader>& races, std::size_t shownLine);

    QLineEdit* number = nullptr;  ///< a race number typed picks that race
    QListWidget* list = nullptr;
    QLabel* note = nullptr;

signals:
    /// The line of the chosen race's header.
    void raceChosen(std::size_t line);

private:
    std::vector<RaceHeader> races_;
};

}  // namespace morvanta
