// SPDX-License-Identifier: MIT
// The print stack as the program sees it: the program printer, the system's printer dialog,
// print jobs, the PDF export and the preview. It lives in a module of its own, with QtPrintSupport
// and libcups, which the program loads at its first print or printer dialog rather than at every
// start.
#pragma once

#include <functional>
#include <string>

#include <QByteArray>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace morvanta {

struct PrintJobPlan;
struct SchedulePlan;
class PrintProgress;

class PrintStack {
public:
    /// A job's work, made on the GUI thread from what holds at the click; it runs on a worker
    /// thread and throws on failure.
    using Work = std::function<void(PrintProgress& progress)>;

    struct PreviewOutcome {
        bool printRequested = false;  ///< the user pressed the preview's Print
        QString failure;              ///< why the layout or a sheet's drawing failed; empty when neither did
        QByteArray geometry;          ///< where the preview window was when it closed
    };

    virtual ~PrintStack() = default;

    // ---- the program printer: the printer the user selected, shared by the dialogs and jobs --

    /// Names of the installed printers, in the system's order.
    virtual QStringList installedPrinters() = 0;
    /// Index of the program printer in installedPrinters(); at first the default printer's; -1
    /// when there is none.
    virtual int currentPrinterIndex() = 0;
    /// Selects installedPrinters()[index]; -1 selects the default printer; any other index out
    /// of range changes nothing.
    virtual void setCurrentPrinterIndex(int index) = 0;
    /// Name of the program printer's queue, UTF-8; empty when none is selected.
    virtual std::string currentPrinterName() = 0;
    /// The program printer itself (for the tests, which print it to a PDF).
    virtual QPrinter& programPrinter() = 0;
    /// The system's printer dialog over the program printer; its OK button says "Select", since
    /// choosing a printer prints nothing.
    virtual void choosePrinter(QWidget* parent) = 0;

    // ---- jobs ------------------------------------------------------------------------------------

    /// The planned job on the program printer and its queue, as they are now.
    virtual Work printJob(const PrintJobPlan& plan, bool ownCharacters) = 0;
    /// The schedule on the program printer.
    virtual Work scheduleJob(const SchedulePlan& plan) = 0;
    /// The planned job as a PDF at `target`, on the program printer's page layout as it is now.
    /// Nothing is left under `target` unless the document is whole.
    virtual Work pdfJob(const PrintJobPlan& plan, const QString& target, bool ownCharacters) = 0;

    /// Shows the sheets the planned job would print, modally; `facing` shows them in pairs.
    /// The window opens where `geometry` (an outcome's) says, kept on its screen, else sized to
    /// the screen. Throws when the preview cannot be prepared.
    virtual PreviewOutcome preview(const PrintJobPlan& plan, bool ownCharacters, bool facing, const QString& title,
                                   const QByteArray& geometry, QWidget* parent) = 0;
};

}  // namespace morvanta

/// The module's one entry point: the print stack, made on the first call.
extern "C" morvanta::PrintStack* morvanta_print_stack();
