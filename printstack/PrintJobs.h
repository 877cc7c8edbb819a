// SPDX-License-Identifier: MIT
// The print verbs the print module runs on a planned job (session/Day plans them): writing the
// print file and handing it to the back end of its mode, painting it on a canvas (a preview, a
// PDF), and printing the schedule.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/PrinterCanvas.h"
#include "print/PrintJob.h"
#include "print/PrintProgress.h"
#include "session/Day.h"

namespace morvanta {

/// Runs a planned job: Morvanta.PRN, `printFileWritten`, the back end of its mode. Throws IoError,
/// PrinterError, or PrintCancelled once `options.progress` asked for a stop; the print files never
/// survive.
void RunPrintJob(const PrintJobPlan& plan, PrintTarget& target, const PrintRunOptions& options,
                 const std::function<void()>& printFileWritten = {});

/// Draws a planned job on `canvas` as its mode puts it on paper: the system printer's modes through
/// their back end, the PCL modes as their layout. Its print file is written to `printFile`, which
/// must not be the working folder's own. Throws as RunPrintJob.
void PaintPrintJob(const PrintJobPlan& plan, PrinterCanvas& canvas, const std::filesystem::path& printFile,
                   const PrintRunOptions& options);

/// Prints a planned schedule. Throws IoError, PrinterError or PrintCancelled.
void RunSchedule(const SchedulePlan& plan, PrinterCanvas& canvas, PrintProgress* progress);

}  // namespace morvanta
