// SPDX-License-Identifier: MIT
// Fuzz target: the schedule file, the checked entries and the paging settings come from the
// input. The table keeps each line's first 63 characters; the filter keeps exactly the lines of
// the checked tracks, in order; the paging stays within 32..64 lines in steps of 4 and fits the
// lines on the pages it promises; the printout draws every kept line once, paged that way.
//
// Input: optimum, maximum and a line count (two bytes each), a control byte (bit 0 two-up),
// then the checked entry texts as lines, a NUL byte, and the schedule file.
#include <algorithm>

#include "intake/ReportFiles.h"
#include "schedule/ScheduleTable.h"
#include "schedule/Schedule.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"
#include "tests/support/RecordingCanvas.h"

namespace morvanta::fuzz {
namespace {

constexpr std::size_t kTableLine = 63;
constexpr const char* kRaceDate = "Sun 29-Mar-1992";

int normalised(int value) { return std::clamp(value, 32, 64) / 4 * 4; }

// Up to three characters from the 1-based column `first`; nothing for a shorter text.
std::string code(const std::string& text, std::size_t first) {
    return text.size() < first ? std::string() : text.substr(first - 1, 3);
}

void checkPaging(std::uint16_t optimum, std::uint16_t maximum, std::uint16_t count, const SimoPaging& paging) {
    const std::string where = "paging " + std::to_string(optimum) + "/" + std::to_string(maximum) + " for " +
                              std::to_string(count) + " lines: L " + std::to_string(paging.linesPerPage) + ", class " +
                              std::to_string(paging.pageClass);
    const int m = normalised(maximum);
    const int o = std::min(normalised(optimum), m);
    const int l = paging.linesPerPage;
    FUZZ_CHECK(l >= o && l <= m && l % 4 == 0, where);
    const int wantClass = count <= m ? 1 : count <= 2 * m ? 2 : 3;
    FUZZ_CHECK(paging.pageClass == wantClass, where);
    if (wantClass == 1) FUZZ_CHECK(count <= l, where);
    if (wantClass == 2) FUZZ_CHECK(count > l && 2 * l >= count, where);
    if (wantClass == 3) FUZZ_CHECK(l == o, where);
}

}  // namespace

int FuzzSchedule(const std::uint8_t* data, std::size_t size) {
    InputBytes in(data, size);
    const std::uint16_t optimum = in.word();
    const std::uint16_t maximum = in.word();
    const std::uint16_t count = in.word();
    const bool twoUp = in.byte() & 0x01;
    const std::string_view rest = in.rest();
    const std::size_t nul = std::min(rest.find('\0'), rest.size());
    const std::vector<std::string> entries = linesByRule(rest.substr(0, nul));
    const std::string_view scheduleFile = nul < rest.size() ? rest.substr(nul + 1) : std::string_view();

    checkPaging(optimum, maximum, count, SimoLinesPerPage(optimum, maximum, count));

    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    scratch.write("SimoDump.LST", scheduleFile);
    const ScheduleTable table = LoadScheduleTable(scratch.folder());
    std::vector<std::string> wantTable;
    for (const auto& line : linesByRule(scheduleFile)) wantTable.push_back(line.substr(0, kTableLine));
    FUZZ_CHECK(table == wantTable, "the schedule table is not the file's lines cut to 63");

    // The filter: a line stays when its columns 20-22 equal characters 4-6 of a checked entry.
    const std::vector<std::string> kept = FilterSchedule(table, entries);
    std::vector<std::string> wantKept;
    for (const auto& line : table) {
        const std::string track = code(line, 20);
        if (std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return code(e, 4) == track; }))
            wantKept.push_back(line);
    }
    FUZZ_CHECK(kept == wantKept,
               "the filter kept " + std::to_string(kept.size()) + " lines, not " + std::to_string(wantKept.size()));

    // The printout of the kept lines, paged as the paging says.
    WriteScheduleFile(scratch.folder(), kept);
    FUZZ_CHECK(scratch.read("SimoDump.LST") == joinCrLf(kept), "the schedule file is not the kept lines");
    const SimoSettings settings{optimum, maximum, twoUp};
    test::RecordingCanvas canvas;
    PrintSchedule(scratch.folder(), kRaceDate, settings, twoUp, canvas);
    if (kept.empty()) {
        FUZZ_CHECK(canvas.log().empty(), "an empty schedule was printed");
        return 0;
    }
    FUZZ_CHECK(canvas.documents() == 1 && !canvas.inDocument(), "the schedule is not one ended document");
    const std::size_t n = kept.size();
    const SimoPaging paging =
        SimoLinesPerPage(optimum, maximum, static_cast<std::uint16_t>(std::min<std::size_t>(n, 65535)));
    const std::size_t perPage = paging.linesPerPage;
    const std::size_t pages = (n + perPage - 1) / perPage;
    if (paging.pageClass == 1) FUZZ_CHECK(pages == 1, "a one-page schedule takes " + std::to_string(pages));
    if (paging.pageClass == 2) FUZZ_CHECK(pages == 2, "a two-page schedule takes " + std::to_string(pages));
    const bool sideBySide = paging.pageClass == 2 && twoUp;
    const auto& sheets = canvas.sheets();
    FUZZ_CHECK(sheets.size() == (sideBySide ? 1 : pages),
               std::to_string(sheets.size()) + " sheets for " + std::to_string(pages) + " pages");

    const long long height = canvas.pageHeight();
    const int pitch = static_cast<int>(15 * height / (17 * static_cast<long long>(perPage)));
    const int gap = pitch / 4;
    std::size_t line = 0;
    for (std::size_t page = 0; page < pages; ++page) {
        const auto& draws = sheets[sideBySide ? 0 : page].draws;
        const std::size_t first = sideBySide && page == 1 ? perPage + 1 : 0;  // the sheet's draws of this page
        const int x = sideBySide && page == 1 ? canvas.pageWidth() / 2 : 0;
        const std::string where = "schedule page " + std::to_string(page + 1);
        FUZZ_CHECK(first < draws.size(), where + ": no race date");
        FUZZ_CHECK(draws[first].text == kRaceDate && draws[first].x == x + 525 && draws[first].y == 75 &&
                       draws[first].pointSize == 18,
                   where + ": the race date is not at its place");
        const std::size_t onPage = std::min(perPage, n - line);
        FUZZ_CHECK(draws.size() >= first + 1 + onPage, where + ": too few lines");
        for (std::size_t k = 0; k < onPage; ++k, ++line) {
            const auto& draw = draws[first + 1 + k];
            const int y = gap / 2 + 325 + static_cast<int>(k) * pitch + static_cast<int>(k / 4) * gap;
            std::string text(8, ' ');
            if (kept[line].size() >= 9) text += kept[line].substr(8, 32);
            FUZZ_CHECK(draw.text == text && draw.x == x && draw.y == y && draw.pointSize == 12,
                       where + ": line " + std::to_string(k + 1) + " drawn as \"" + draw.text + "\" at " +
                           std::to_string(draw.x) + "," + std::to_string(draw.y));
            FUZZ_CHECK(draw.y < height, where + ": a line below the page");
        }
        if (!sideBySide || page == 1) FUZZ_CHECK(draws.size() == first + 1 + onPage, where + ": more draws than lines");
    }
    FUZZ_CHECK(line == n, "not every kept line was printed");
    return 0;
}

}  // namespace morvanta::fuzz
