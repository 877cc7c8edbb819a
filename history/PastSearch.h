// SPDX-License-Identifier: MIT
// Finding a name or words across every kept day: the index names the lines that may hold it,
// each of them is checked against the day's text, and the hits come day by day, newest first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/KeptDays.h"

namespace morvanta {

struct PastHit {
    std::string report;          ///< the report's name
    int race = 0;                ///< 0 before the report's first race header
    std::size_t line = 0;        ///< in its report, from 0
    std::size_t dayLine = 0;     ///< in the day's text, from 0
    std::string excerpt;         ///< the line, or a piece of it around the match when it is long
    std::size_t column = 0;      ///< of the match in the excerpt
    std::size_t lineColumn = 0;  ///< of the match in its line
    std::size_t length = 0;      ///< of the match
};

struct PastDayHits {
    KeptDay day;
    std::vector<PastHit> hits;  ///< in line order
};

struct PastSearchOptions {
    bool wholeWords = true;  ///< false: the text may also begin a longer word
    std::size_t hitLimit = 5000;
    std::size_t dayLimit = SIZE_MAX;  ///< stop after so many days with hits
    std::string skipRaceDate;         ///< the days of this race date are passed over (the day on show)
    const std::atomic<bool>* stop = nullptr;
};

struct PastSearchOutcome {
    std::vector<PastDayHits> days;        ///< newest race date first
    std::size_t hitCount = 0;             ///< every hit, also those beyond the limit
    bool searchable = true;               ///< false: the text holds no letter or digit to look up
    std::vector<std::string> unreadable;  ///< race dates of days whose file is gone or changed
};

/// Searches the kept days for `needle` (code page 437 bytes) whatever its case. `onDay`, when
/// given, gets each day's hits as soon as they are known. Throws IoError for the database.
PastSearchOutcome FindInPastDays(const KeptDays& days, std::string_view needle, const PastSearchOptions& options = {},
                                 const std::function<void(const PastDayHits&)>& onDay = {});

/// Where a name stood last in the kept days: the newest day that holds it, its first place there.
struct LastSeen {
    std::string raceDate;
    std::string report;
    int race = 0;  ///< 0 before the report's first race header
    std::size_t line = 0;
    std::int64_t dayId = 0;  ///< the kept day
    std::size_t column = 0;  ///< of the name in its line
    std::size_t length = 0;  ///< of the name
};

/// For each of `names` (code page 437 bytes), where it stood last as whole words, passing over
/// the days of race date `skipRaceDate`; nullopt where no other kept day holds it. Throws
/// IoError for the database.
std::vector<std::optional<LastSeen>> FindLastSeen(const KeptDays& days, const std::vector<std::string>& names,
                                                  std::string_view skipRaceDate);

}  // namespace morvanta
