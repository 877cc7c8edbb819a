// SPDX-License-Identifier: MIT
// The simulcast schedule: the lines of the tracks being printed, paged by the optimum and
// maximum lines per page, printed with the race date on every page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PrinterCanvas.h"
#include "platform/WorkingFolder.h"
#include "schedule/ScheduleTable.h"
#include "print/PrintProgress.h"

namespace morvanta {

struct SimoSettings {
    std::uint16_t optimum = 32;
    std::uint16_t maximum = 64;
    bool twoUp = false;
};

struct SimoPaging {
    std::uint16_t linesPerPage;  ///< L
    int pageClass;               ///< 1: one page, 2: two pages, 3: three or more
};

SimoPaging SimoLinesPerPage(std::uint16_t optimum, std::uint16_t maximum, std::uint16_t lineCount);

/// The schedule lines whose track code (columns 20-22) equals characters 4-6 of some checked
/// entry text, in table order.
std::vector<std::string> FilterSchedule(const std::vector<std::string>& scheduleTable,
                                        const std::vector<std::string>& checkedEntryTexts);

/// Rewrites SimoDump.LST with `lines` (CR LF after each). Throws IoError.
void WriteScheduleFile(const WorkingFolder& folder, const std::vector<std::string>& lines);

/// Prints the lines of SimoDump.LST on the canvas (nothing when there are none), paged as
/// SimoLinesPerPage says, two-up when `twoUp` and the schedule takes exactly two pages.
/// With a progress, reports each sheet and stops before the next once asked (PrintCancelled).
/// Throws IoError or PrinterError; a begun document is aborted.
void PrintSchedule(const WorkingFolder& folder, const std::string& raceDate, const SimoSettings& settings, bool twoUp,
                   PrinterCanvas& canvas, PrintProgress* progress = nullptr);

/// The working copies of the schedule options dialog, with the coupling that keeps the optimum
/// not above the maximum. Values step by 4 between 32 and 64.
class SimoOptionsModel {
public:
    void load(const SimoSettings& stored);
    void setOptimum(std::uint16_t value);  ///< the spinner's new position after a user step
    void setMaximum(std::uint16_t value);
    void setTwoUp(bool on) { work_.twoUp = on; }
    const SimoSettings& working() const { return work_; }

private:
    SimoSettings work_;
};

}  // namespace morvanta
