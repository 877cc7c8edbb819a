// SPDX-License-Identifier: MIT
// The print verbs of a planned job, over the core's back ends.
#include "printstack/PrintJobs.h"

#include <exception>
#include <string>

#include "platform/TextLines.h"
#include "print/Backends.h"
#include "schedule/Schedule.h"

namespace morvanta {
namespace {

/// A failed job leaves no print file behind; a failure to delete one is not worth a second error.
void removePrintFiles(const WorkingFolder& folder) {
    for (const char* name : {"Morvanta.PRN", "Morvanta.PCL"}) {
        try {
            removeFileIfExists(folder.path(name));
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

void RunPrintJob(const PrintJobPlan& plan, PrintTarget& target, const PrintRunOptions& options,
                 const std::function<void()>& printFileWritten) {
    try {
        WritePrintFile(plan.folder, plan.files, plan.stamp);
        if (printFileWritten) printFileWritten();
        RunBackEnd(plan.folder, plan.mode, plan.legal, plan.duplex, target, options);
    } catch (...) {
        removePrintFiles(plan.folder);
        throw;
    }
}

void PaintPrintJob(const PrintJobPlan& plan, PrinterCanvas& canvas, const std::filesystem::path& printFile,
                   const PrintRunOptions& options) {
    WritePrintFile(plan.folder, plan.files, plan.stamp, printFile);
    const WorkingFolder where(printFile.parent_path());
    const std::string name = printFile.filename().string();
    const char letter = LayoutLetter(plan.mode);
    if (IsPclMode(plan.mode))
        PaintPCL(where, name, letter, plan.legal, plan.duplex, canvas, options);
    else if (plan.mode >= 0 && plan.mode <= 3)
        PrintWindows(where, name, letter, canvas, options);
}

void RunSchedule(const SchedulePlan& plan, PrinterCanvas& canvas, PrintProgress* progress) {
    PrintSchedule(plan.folder, plan.raceDate, plan.settings, plan.twoUp, canvas, progress);
}

}  // namespace morvanta
