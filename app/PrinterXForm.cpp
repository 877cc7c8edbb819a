// SPDX-License-Identifier: MIT
// The "PCL Printer Options" dialog: printer choice on the program printer, Duplex and Legal.
#include "app/PrinterXForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/PrintStackLoader.h"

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
    DuplexBox = new QCheckBox(QStringLiteral("&Duplex"), this);
    DuplexBox->setObjectName(QStringLiteral("DuplexBox"));
    LegalBox = new QCheckBox(QStringLiteral("&Legal"), this);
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
}

// Asking the print server for its printers loads the print stack, which a start need not pay
// for: the list is made when the dialog is first shown.
void TPrinterXForm::showEvent(QShowEvent* event) {
    if (!listed_) FormCreate();
    QDialog::showEvent(event);
}

void TPrinterXForm::FormCreate() {
    listed_ = true;
    try {
        PrintStack& stack = printStack();
        const QStringList names = stack.installedPrinters();
        for (int i = 0; i < names.size(); ++i) {
            auto* item = new QRadioButton(names[i], PrinterList);
            listLayout_->addWidget(item);
            PrinterItems->addButton(item, i);
        }
        savedIndex_ = stack.currentPrinterIndex();
    } catch (const std::exception& e) {
        auto* reason = new QLabel(QString::fromLocal8Bit(e.what()), PrinterList);
        reason->setObjectName(QStringLiteral("PrinterListFailure"));
        reason->setWordWrap(true);
        listLayout_->addWidget(reason);
    }
    listLayout_->addStretch();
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
    try {
        printStack().setCurrentPrinterIndex(savedIndex_);
    } catch (const std::exception&) {
        // The dialog already says why no printer can be chosen.
    }
    accept();
}

void TPrinterXForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TPrinterXForm::FormClose() { selectPrinterIndex(savedIndex_); }

}  // namespace morvanta
