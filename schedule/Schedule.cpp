// SPDX-License-Identifier: MIT
// Filtering, writing, paging and printing the simulcast schedule, and the working copies of its
// options dialog.
#include "schedule/Schedule.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "platform/TextLines.h"

namespace morvanta {
namespace {

// Selects schedule lines by code, stores lines in a file of the working folder and prints that
// file in pages. WriteScheduleFile() and PrintSchedule() meet only through this file name, so the
// writing must come first. PrintSchedule() takes its lines per page and page class from
// SimoLinesPerPage(), whose two limits SimoOptionsModel edits under the same rule: multiples of 4
// from 32 to 64, the optimum never above the maximum.
constexpr const char* kScheduleFile = "SimoDump.LST";
constexpr const char* kFont = "Courier New";
constexpr int kLowest = 32;
constexpr int kHighest = 64;

// Up to `count` characters from the 1-based column `first`, fewer when the text is shorter.
std::string_view columns(std::string_view text, std::size_t first, std::size_t count) {
    // substr() throws when it starts past the end of the text, so short lines are answered here.
    // `first` must be at least 1.
    if (text.size() < first) return {};
    return text.substr(first - 1, count);
}

int roundUp4(int n) { return (n + 3) / 4 * 4; }

// Into 32..64, then down to a multiple of 4: the only values the dialog offers.
int normalise(int value) { return std::clamp(value, kLowest, kHighest) / 4 * 4; }

}  // namespace

// Class 1 fits one page, class 2 two pages, class 3 is longer and uses the optimum. With optimum
// 48 and maximum 60, 40 lines give 48 a page, 50 give 52, 100 give two pages of 52, and 130 give
// 48 in class 3.
SimoPaging SimoLinesPerPage(std::uint16_t optimum, std::uint16_t maximum, std::uint16_t lineCount) {
    int o = normalise(optimum);
    const int m = normalise(maximum);
    if (m < o) o = m;
    const int n = lineCount;
    if (n <= o) return {static_cast<std::uint16_t>(o), 1};
    // The maximum is a multiple of 4, so rounding up cannot pass it.
    if (n <= m) return {static_cast<std::uint16_t>(roundUp4(n)), 1};
    if (n <= 2 * m) {
        // The lower bound matters just above the maximum: 61 lines halve to 32, which is raised to
        // the optimum of 48.
        const int half = std::clamp(roundUp4(roundUp4(n) / 2), o, m);
        return {static_cast<std::uint16_t>(half), 2};
    }
    return {static_cast<std::uint16_t>(o), 3};
}

std::vector<std::string> FilterSchedule(const std::vector<std::string>& scheduleTable,
                                        const std::vector<std::string>& checkedEntryTexts) {
    std::vector<std::string> codes;
    codes.reserve(checkedEntryTexts.size());
    // The code stands in columns 4 to 6 of an entry but in columns 20 to 22 of a schedule line.
    for (const auto& entry : checkedEntryTexts) codes.emplace_back(columns(entry, 4, 3));

    std::vector<std::string> matching;
    for (const auto& line : scheduleTable) {
        const std::string_view code = columns(line, 20, 3);
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) matching.push_back(line);
    }
    return matching;
}

void WriteScheduleFile(const WorkingFolder& folder, const std::vector<std::string>& lines) {
    replaceTextFile(folder.path(kScheduleFile), lines);
}

void PrintSchedule(const WorkingFolder& folder, const std::string& raceDate, const SimoSettings& settings, bool twoUp,
                   PrinterCanvas& canvas, PrintProgress* progress) {
    // The whole filtered schedule is read before the document begins, so a file failure never
    // leaves a half-printed document behind.
    const std::vector<std::string> lines = readTextLines(folder.path(kScheduleFile));
    if (lines.empty()) return;

    // More lines than the 16-bit count holds page like any long schedule: by the optimum.
    const auto count =
        static_cast<std::uint16_t>(std::min<std::size_t>(lines.size(), std::numeric_limits<std::uint16_t>::max()));
    const SimoPaging paging = SimoLinesPerPage(settings.optimum, settings.maximum, count);
    const int perPage = paging.linesPerPage;
    const auto perPageCount = static_cast<std::size_t>(perPage);
    const int pages = static_cast<int>((lines.size() + perPageCount - 1) / perPageCount);
    // Class 2 makes exactly two pages, which side by side take one sheet.
    const int sheets = paging.pageClass == 2 && twoUp ? 1 : pages;
    int sheet = 1;

    StopIfCancelled(progress);
    canvas.beginDocument();
    try {
        const long long width = canvas.pageWidth();
        const long long height = canvas.pageHeight();
        // The lines share 15/17 of the height, and a quarter pitch after every fourth adds 1/16,
        // so a full page takes at most 15/16. For height 6600 and 48 lines the pitch is 121 and
        // the gap 30, in all 6168.
        const int pitch = static_cast<int>(15 * height / (17LL * perPage));
        const int gap = pitch / 4;
        int x = 0;
        int y = 0;
        int onPage = 0;
        for (const auto& line : lines) {
            if (onPage == perPage) {
                onPage = 0;
                // The second page goes on the right half of the same sheet, so neither newPage()
                // nor the sheet number is touched.
                if (paging.pageClass == 2 && twoUp)
                    x = static_cast<int>(width / 2);
                else {
                    StopIfCancelled(progress);
                    canvas.newPage();
                    ++sheet;
                }
            }
            // Starts every page, including a right half, with the date and puts y back at the top.
            if (onPage == 0) {
                if (progress) progress->sheet(sheet, sheets);
                canvas.setFont(kFont, 18, true);
                canvas.drawText(x + 525, 75, raceDate);
                canvas.setFont(kFont, 12, true);
                y = gap / 2 + 325;
            }
            ++onPage;
            // Eight blanks stand in for columns 1 to 8, so columns 9 to 40 keep their places.
            std::string text(8, ' ');
            text.append(columns(line, 9, 32));
            canvas.drawText(x, y, text);
            y += pitch;
            if (onPage % 4 == 0) y += gap;
        }
        StopIfCancelled(progress);
        canvas.endDocument();
    } catch (...) {
        // Also reached when endDocument() throws; the caller still gets the original exception.
        canvas.abortDocument();
        throw;
    }
}

// ---- SimoOptionsModel ------------------------------------------------------------------------

void SimoOptionsModel::load(const SimoSettings& stored) {
    work_ = stored;
    work_.maximum = static_cast<std::uint16_t>(normalise(stored.maximum));
    // The maximum is settled first because it caps the optimum: a stored 60 and 50 load as 48 and
    // 48.
    work_.optimum = static_cast<std::uint16_t>(std::min(normalise(stored.optimum), int{work_.maximum}));
}

void SimoOptionsModel::setOptimum(std::uint16_t value) {
    work_.optimum = static_cast<std::uint16_t>(normalise(value));
    // The value just set wins and the other follows: optimum 60 lifts a maximum of 52 to 60, while
    // setMaximum() pulls the optimum down.
    if (work_.optimum > work_.maximum) work_.maximum = work_.optimum;
}

void SimoOptionsModel::setMaximum(std::uint16_t value) {
    work_.maximum = static_cast<std::uint16_t>(normalise(value));
    if (work_.maximum < work_.optimum) work_.optimum = work_.maximum;
}

}  // namespace morvanta
