// SPDX-License-Identifier: MIT
// The fixed table of track groups and the rules by which a report's type and track are followed.
#include "catalogue/TrackGroups.h"

namespace morvanta {
namespace {

constexpr std::size_t kRowLength = 24;

// Filled rows must stay together at the front: the count of rows ends at the first empty one, so a
// gap would hide every group after it.
constexpr std::array<std::string_view, 32> kRows = {
    "(A) Tam                 ",
    "(B) Pln Fer SRx Sac Fno ",
    "(C) SAx Dmr LRC LAx     ",
    "(D) Del                 ",
    "(E) Cby EmD             ",
    "(F) GPx GPW OTC         ",
    "(G) WOx                 ",
    "(H) Ind                 ",
    "(I) APx Haw FAN         ",
    "(J) Mth Med             ",
    "(K) CDx Kee TPx ElP KDx ",
    "(L) FGx LaD             ",
    "(M) Pim Lrl Tim Cnl     ",
    "(N) Pen                 ",
    "(O) MVR Tdn BtP PrM     ",
    "(P) Prx                 ",
    "(Q) PID FEx             ",
    "(R) OPx RPx WRD FMT     ",
    "(S) Sun TuP Zia Ril SrP ",
    "(T) LSx Hou Ret         ",
    "(U) DeD EvD             ",
    "(V) CTx                 ",
    "(W) Mnr                 ",
    "(X) FLx                 ",
    "(Y) Bel Aqu Sar         ",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

// Evaluated at compile time, so a row too short to hold its group letter at index 1 stops the
// build.
constexpr bool rowsWellFormed() {
    std::size_t filled = 0;
    for (const auto row : kRows) {
        if (row.empty()) continue;
        if (row.size() != kRowLength || row[0] != '(' || row[2] != ')') return false;
        ++filled;
    }
    // Adding or removing a group means changing this number too.
    return filled == 25;
}
static_assert(rowsWellFormed(), "every filled row is \"(L) \" and its codes, padded to 24 characters");

}  // namespace

const std::array<std::string_view, 32> TrackGroupTable = kRows;

// Counts leading filled rows, up to kTrackRowsScanned or the table's end.
std::size_t TrackGroupRowCount() {
    std::size_t rows = 0;
    while (rows < kTrackRowsScanned && rows < TrackGroupTable.size() && !TrackGroupTable[rows].empty()) ++rows;
    return rows;
}

// Matching is case-sensitive: "Hou" is found in row T, so it is followed when followedGroups
// contains 'T'.
bool IsTrackFollowed(std::string_view trackCode, std::string_view followedGroups) {
    // An empty code would be found in every row and so count as followed.
    if (trackCode.empty()) return false;
    const std::size_t rows = TrackGroupRowCount();
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string_view row = TrackGroupTable[i];
        // The code may stand anywhere in the row, and any one followed row is enough.
        if (row.find(trackCode) != std::string_view::npos && followedGroups.find(row[1]) != std::string_view::npos)
            return true;
    }
    return false;
}

// The first character is the type and characters 3 to 5 the track: "E01Hou" needs 'E' in
// reportTypes and 'T' in trackGroups.
bool IsReportFollowed(std::string_view reportName, const Options& options) {
    if (reportName.empty() || options.reportTypes.find(reportName[0]) == std::string::npos) return false;
    // substr throws when it starts past the end; a name of three characters or fewer gets an empty
    // code and is not followed.
    const std::string_view code = reportName.size() > 3 ? reportName.substr(3, 3) : std::string_view();
    return IsTrackFollowed(code, options.trackGroups);
}

}  // namespace morvanta
