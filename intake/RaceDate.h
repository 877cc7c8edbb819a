// SPDX-License-Identifier: MIT
// The race date of a data file's day number (day 0 is Wednesday 28 November 1973).
#pragma once

#include <cstdint>
#include <string>

namespace morvanta {

struct CalendarDate {
    int year;
    int month;  ///< 1..12
    int day;    ///< 1..31
};

CalendarDate DayToDate(std::uint16_t dayNumber);

/// "Sun 29-Mar-1992": weekday, day, month, year; 15 characters.
std::string DayToDateText(std::uint16_t dayNumber);

}  // namespace morvanta
