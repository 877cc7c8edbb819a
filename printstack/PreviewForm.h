// SPDX-License-Identifier: MIT
// The print preview: the sheets a job would print, drawn by the same painting a job uses, with
// page and zoom controls and a button that prints the job for real.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QPrinter;
class QPrintPreviewWidget;
class QLabel;
class QPushButton;

namespace morvanta {

class TPreviewForm : public QDialog {
    Q_OBJECT

public:
    /// The result when the user pressed Print.
    static constexpr int PrintRequested = 2;
    /// Draws the job on the printer it is given; throws on failure.
    using Paint = std::function<void(QPrinter& printer)>;

    /// Previews what `paint` draws on `printer` (which must outlive the dialog); `facing` shows
    /// the sheets in pairs, as a duplex job prints them.
    TPreviewForm(QPrinter& printer, Paint paint, bool facing, const QString& title, QWidget* parent = nullptr);

    /// Sheets shown; the failure of the last painting, empty when it succeeded.
    int pageCount() const;
    const QString& failure() const { return failure_; }

    QPrintPreviewWidget* Preview = nullptr;
    QPushButton* PrintButton = nullptr;
    QLabel* PageLabel = nullptr;

private:
    void showPage();

    Paint paint_;
    QString failure_;
};

}  // namespace morvanta
