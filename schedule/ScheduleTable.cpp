// SPDX-License-Identifier: MIT
#include "schedule/ScheduleTable.h"

#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr std::size_t kScheduleLineLength = 63;

}  // namespace

ScheduleTable LoadScheduleTable(const WorkingFolder& folder) {
    TextReader reader(folder.path("SimoDump.LST"));
    ScheduleTable table;
    // One buffer serves all lines. substr leaves a line shorter than 63 characters whole, so the
    // cut needs no length check.
    std::string line;
    while (reader.next(line)) table.push_back(line.substr(0, kScheduleLineLength));
    return table;
}

}  // namespace morvanta
