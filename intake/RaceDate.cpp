// SPDX-License-Identifier: MIT
// Day numbers of the data file turned into calendar dates and the race-date text.
#include "intake/RaceDate.h"

#include <string_view>

namespace morvanta {

CalendarDate DayToDate(std::uint16_t dayNumber) {
    // Integer calendar arithmetic on 400-year cycles (146097 days) and 4-year cycles (1461 days),
    // with the year counted from March so that the leap day falls at its end.
    long t = 4L * (static_cast<long>(dayNumber) + 720896L) - 1;
    const long c = t / 146097;
    long r = (t % 146097) / 4;
    t = 4 * r + 3;
    long year = 100 * c + t / 1461;
    r = ((t % 1461) + 4) / 4;
    t = 5 * r - 3;
    long month = t / 153;
    const long day = ((t % 153) + 5) / 5;
    if (month < 10) {
        month += 3;
    } else {
        month -= 9;
        year += 1;
    }
    return CalendarDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::string DayToDateText(std::uint16_t dayNumber) {
    constexpr std::string_view kWeekdays = "Wed Thu Fri Sat Sun Mon Tue ";
    constexpr std::string_view kMonths = "Jan-Feb-Mar-Apr-May-Jun-Jul-Aug-Sep-Oct-Nov-Dec-";
    const CalendarDate date = DayToDate(dayNumber);
    std::string text(kWeekdays.substr((dayNumber % 7) * 4, 4));
    text += std::to_string(date.day + 100).substr(1);
    text += '-';
    text += kMonths.substr(static_cast<std::size_t>(date.month - 1) * 4, 4);
    text += std::to_string(date.year);
    return text;
}

}  // namespace morvanta
