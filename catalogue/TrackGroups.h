// SPDX-License-Identifier: MIT
// The track-group table, which gathers track codes under the letters A to Y, and the rules by
// which a report is followed.
#pragma once

#include <array>
#include <string_view>

#include "catalogue/Options.h"

namespace morvanta {

/// 32 rows; the first 25 hold "(A) Tam" and so on, padded with spaces to 24 characters; the rest
/// are empty. Scans stop at the first empty row and look at no more than 26 rows.
extern const std::array<std::string_view, 32> TrackGroupTable;
/// The most rows a scan of the table looks at.
inline constexpr std::size_t kTrackRowsScanned = 26;

/// The filled rows, in table order.
std::size_t TrackGroupRowCount();

/// True when some row contains `trackCode` and has its group letter in `followedGroups`.
/// An empty code matches no row.
bool IsTrackFollowed(std::string_view trackCode, std::string_view followedGroups);

/// The type letter is among the followed report types and the track is followed.
bool IsReportFollowed(std::string_view reportName, const Options& options);

}  // namespace morvanta
