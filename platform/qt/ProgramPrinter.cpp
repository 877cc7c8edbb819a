// SPDX-License-Identifier: MIT
// The program-wide printer object and the list of installed printers.
#include "platform/qt/ProgramPrinter.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace morvanta {
namespace {

// Qt's own paper, as the program printer was made with it: for a printer that reports none.
QPageSize qtPaper;

// The selected printer's default paper with the margins it can print to: Qt keeps the paper it
// had whatever the printer, so a printer of Letter paper would lay out on A4.
void takePrintersPaper(QPrinter& printer) {
    const QPageSize paper = QPrinterInfo(printer).defaultPageSize();
    printer.setPageSize(paper.isValid() ? paper : qtPaper);
}

}  // namespace

QPrinter& programPrinter() {
    // Lives until the process ends, like the printer object it stands for; never destroyed, so
    // it cannot outlive the application object in a static destructor.
    static QPrinter* printer = [] {
        auto* made = new QPrinter(QPrinter::HighResolution);
        qtPaper = made->pageLayout().pageSize();
        takePrintersPaper(*made);
        return made;
    }();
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
    // The same printer again keeps the paper the user may have chosen for it in its dialog.
    const bool changed = printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != name;
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    if (changed) takePrintersPaper(printer);
}

std::string currentPrinterName() { return programPrinter().printerName().toStdString(); }

}  // namespace morvanta
