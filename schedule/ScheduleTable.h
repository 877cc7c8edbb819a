// SPDX-License-Identifier: MIT
// The schedule table: the lines of SimoDump.LST, which the schedule printing filters by track.
#pragma once

#include <string>
#include <vector>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// The lines of SimoDump.LST, each cut to 63 characters.
using ScheduleTable = std::vector<std::string>;

/// Reads SimoDump.LST (found without regard to case) into a schedule table; throws IoError.
ScheduleTable LoadScheduleTable(const WorkingFolder& folder);

}  // namespace morvanta
