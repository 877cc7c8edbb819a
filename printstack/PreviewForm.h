// SPDX-License-Identifier: MIT
// The print preview: the sheets a job would print, drawn by the same layout code a job uses, a
// sheet at a time as they come into view, with sheet and zoom controls and a button that prints
// the job for real.
#pragma once

#include <functional>

#include <QByteArray>
#include <QDialog>
#include <QString>

#include "printstack/SheetView.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace morvanta {

class TPreviewForm : public QDialog {
    Q_OBJECT

public:
    /// The result when the user pressed Print.
    static constexpr int PrintRequested = 2;

    /// Previews the sheets `layOut` gives (run on a worker thread); `facing` shows them in
    /// pairs, as a duplex job prints them. `geometry` is where the window last was, if anywhere.
    TPreviewForm(std::function<TSheetView::Sheets()> layOut, bool facing, const QString& title,
                 const QByteArray& geometry, QWidget* parent = nullptr);

    /// Why the layout or a sheet's drawing failed; empty when nothing did.
    const QString& failure() const { return failure_; }

    TSheetView* Sheets = nullptr;
    QSpinBox* SheetBox = nullptr;
    QLabel* ZoomLabel = nullptr;
    QPushButton* PrintButton = nullptr;

private:
    // The window on the screen it opens on: where it was, kept on that screen, else most of it.
    void placeOnScreen(const QByteArray& geometry);

    QString failure_;
};

}  // namespace morvanta
