// SPDX-License-Identifier: MIT
// The "PCL Printer Options" dialog: which installed printer both back ends print to, and the
// Duplex and Legal boxes that PRINT and the mode spinner read. Created once and reused.
#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QVBoxLayout;

namespace morvanta {

class TPrinterXForm : public QDialog {
    Q_OBJECT

public:
    /// Takes the printer list and the program printer's index when first shown (FormCreate).
    explicit TPrinterXForm(QWidget* parent = nullptr);

    /// The printer last confirmed with OK (at first the program printer's), -1 for none.
    int savedPrinterIndex() const { return savedIndex_; }
    /// The printer picked in PrinterList, -1 for none.
    int selectedPrinterIndex() const;
    /// Picks item `index` in PrinterList; an index that names no item leaves none picked.
    void selectPrinterIndex(int index);
    /// Number of items in PrinterList.
    int printerCount() const;

    QGroupBox* PrinterList = nullptr;      ///< radio group "Available Printers"
    QButtonGroup* PrinterItems = nullptr;  ///< its radio buttons, ids 0..n-1 in list order
    QPushButton* SelectOK = nullptr;
    QCheckBox* DuplexBox = nullptr;
    QCheckBox* LegalBox = nullptr;

public slots:
    void SelectOKClick();

protected:
    /// Every close, with OK or not, passes here.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormClose();

    QVBoxLayout* listLayout_ = nullptr;
    int savedIndex_ = -1;
    bool listed_ = false;
};

}  // namespace morvanta
