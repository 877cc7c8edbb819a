// SPDX-License-Identifier: MIT
// The one program-wide printer object: the printer the user selected, shared by the printer
// dialogs and every print job.
#pragma once

#include <string>

#include <QStringList>

class QPrinter;

namespace morvanta {

/// The program's printer (high resolution), created on first use on the default printer and its
/// default paper; needs a QGuiApplication.
QPrinter& programPrinter();

/// Names of the installed printers, in the system's order.
QStringList installedPrinters();

/// Index of the program printer in installedPrinters(); at first the default printer's; -1 when
/// there is none.
int currentPrinterIndex();

/// Selects installedPrinters()[index] for the program printer; -1 selects the default printer;
/// any other index out of range changes nothing. Another printer than the one selected brings
/// its default paper (Qt's own when it reports none) and the margins it can print to.
void setCurrentPrinterIndex(int index);

/// Name of the program printer's queue, UTF-8; empty when none is selected.
std::string currentPrinterName();

}  // namespace morvanta
