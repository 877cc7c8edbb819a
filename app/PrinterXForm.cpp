// SPDX-License-Identifier: MIT
// The "PCL Printer Options" dialog: printer choice on the program printer, Duplex and Legal.
#include "app/PrinterXForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/qt/ProgramPrinter.h"

namespace morvanta {

TPrinterXForm::TPrinterXForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("PCL Printer Options"));
    setModal(true);

    PrinterList = new QGroupBox(QStringLiteral("Available Printers"), this);
    PrinterList->setObjectName(QStringLiteral("PrinterList"));
    PrinterList->setMinimumWidth(300);
    listLayout_ = new QVBoxLayout(PrinterList);
    PrinterItems = new QButtonGroup(this);
    PrinterItems->setExclusive(true);

    SelectOK = new QPushButton(QStringLiteral("OK"), this);
    SelectOK->setObjectName(QStringLiteral("SelectOK"));
    SelectOK->setDefault(true);
    connect(SelectOK, &QPushButton::clicked, this, &TPrinterXForm::SelectOKClick);
    DuplexBox = new QCheckBox(QStringLiteral("Duplex"), this);
    DuplexBox->setObjectName(QStringLiteral("DuplexBox"));
    LegalBox = new QCheckBox(QStringLiteral("Legal"), this);
    LegalBox->setObjectName(QStringLiteral("LegalBox"));

    auto* side = new QVBoxLayout;
    side->addWidget(DuplexBox);
    side->addWidget(LegalBox);
    side->addStretch();
    side->addWidget(SelectOK);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(PrinterList, 1);
    layout->addLayout(side);

    FormCreate();
}

void TPrinterXForm::FormCreate() {
    const QStringList names = installedPrinters();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QRadioButton(names[i], PrinterList);
        listLayout_->addWidget(item);
        PrinterItems->addButton(item, i);
    }
    listLayout_->addStretch();
    savedIndex_ = currentPrinterIndex();
    selectPrinterIndex(savedIndex_);
}

int TPrinterXForm::selectedPrinterIndex() const { return PrinterItems->checkedId(); }

int TPrinterXForm::printerCount() const { return static_cast<int>(PrinterItems->buttons().size()); }

void TPrinterXForm::selectPrinterIndex(int index) {
    if (QAbstractButton* item = PrinterItems->button(index)) {
        item->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go; lift that for a moment.
    if (QAbstractButton* checked = PrinterItems->checkedButton()) {
        PrinterItems->setExclusive(false);
        checked->setChecked(false);
        PrinterItems->setExclusive(true);
    }
}

void TPrinterXForm::SelectOKClick() {
    savedIndex_ = selectedPrinterIndex();
    setCurrentPrinterIndex(savedIndex_);
    accept();
}

void TPrinterXForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TPrinterXForm::FormClose() { selectPrinterIndex(savedIndex_); }

}  // namespace morvanta
