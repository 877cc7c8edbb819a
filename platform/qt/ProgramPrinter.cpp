// SPDX-License-Identifier: MIT
// The program-wide printer object and the list of installed printers.
#include "platform/qt/ProgramPrinter.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace morvanta {

QPrinter& programPrinter() {
    // Lives until the process ends, like the printer object it stands for; never destroyed, so
    // it cannot outlive the application object in a static destructor.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

QStringList installedPrinters() { return QPrinterInfo::availablePrinterNames(); }

int currentPrinterIndex() {
    QString name = programPrinter().printerName();
    if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) return -1;
    return int(installedPrinters().indexOf(name));
}

void setCurrentPrinterIndex(int index) {
    const QStringList names = installedPrinters();
    QString name;
    if (index == -1) {
        name = QPrinterInfo::defaultPrinterName();
    } else if (index >= 0 && index < names.size()) {
        name = names[index];
    }
    if (name.isEmpty()) return;
    QPrinter& printer = programPrinter();
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
}

std::string currentPrinterName() { return programPrinter().printerName().toStdString(); }

}  // namespace morvanta
