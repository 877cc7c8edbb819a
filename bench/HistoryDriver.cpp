// SPDX-License-Identifier: MIT
// The past days as the program's worker and Find in Past Days run them, timed in-process.
//
//   bench_history index DAYFILE FOLDER        keeps and indexes one day in a new database in FOLDER
//   bench_history decode DAYFILE              the day's text decoded alone, line by line (the index's floor)
//   bench_history fill FOLDER TOOL N          keeps N typical days of different race dates, made by
//                                             the sample-day TOOL; writes each day's text to FOLDER/texts
//   bench_history find FOLDER TEXT RUNS [first]  Find in Past Days over what fill kept
//   bench_history lastseen FOLDER RUNS NAME...   where each name stood last in what fill kept, as
//                                             Watched Today asks it (the newest day passed over)
//
// Each prints its measurement in milliseconds last, for bench/pairs.py to read as a probe; find
// prints "first F hits H days D bytes B text T ratio R ms A": the first day's hits after F ms, all
// after A, and the database's size against the report text it holds (ratio R); with "first", F last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "history/Database.h"
#include "history/KeptDays.h"
#include "history/PastSearch.h"
#include "intake/DataDecoder.h"
#include "platform/TextLines.h"

namespace {

using namespace morvanta;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::uintmax_t textBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder / "texts")) bytes += e.file_size();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "index" && argc == 4) {
            const std::filesystem::path folder = argv[3];
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            const auto start = Clock::now();
            HistoryDb db(folder / "history.sqlite");
            KeptDays days(db, folder / "days");
            ByteFile in(argv[2], ReadOrigin::Outside);
            days.index(days.keep(in, "0000", 400).id);
            std::printf("ms %.3f\n", msSince(start));
            return 0;
        }
        if (mode == "decode" && argc == 3) {
            const auto start = Clock::now();
            ByteFile in(argv[2], ReadOrigin::Outside);
            std::size_t bytes = 0;
            LineStream lines([&bytes](std::string_view line) { bytes += line.size() + 1; });
            DecodeDay([&in](char* into, std::size_t size) { return in.read(into, size); }, "0000", argv[2], {},
                      [&lines](std::string_view piece) { lines.add(piece); });
            lines.finish();
            std::printf("bytes %zu ms %.3f\n", bytes, msSince(start));
            return 0;
        }
        if (mode == "fill" && argc == 5) {
            const std::filesystem::path folder = argv[2];
            std::filesystem::create_directories(folder / "texts");
            HistoryDb db(folder / "history.sqlite");
            KeptDays days(db, folder / "days");
            const int n = std::atoi(argv[4]);
            const std::filesystem::path day = folder / "day.DAT";
            for (int i = 0; i < n; ++i) {
                const std::string dayNumber = std::to_string(19099 - i);
                const std::string make =
                    std::string(argv[3]) + " --typical --day " + dayNumber + " " + day.string() + " > /dev/null";
                if (std::system(make.c_str()) != 0) throw std::runtime_error("the sample day tool failed");
                ByteFile in(day, ReadOrigin::Outside);
                const std::int64_t id = days.keep(in, "0000", static_cast<std::size_t>(n)).id;
                days.index(id);
                TextWriter text(folder / "texts" / (dayNumber + ".TXT"), TextWriter::Mode::Replace);
                days.lines(*days.find(id), false, [&text](std::size_t, std::string_view line) {
                    text.write(line);
                    text.write("\n");
                });
                text.commit();
            }
            std::filesystem::remove(day);
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)", "checkpoint");
            std::printf("days %zu\n", days.list().size());
            return 0;
        }
        if (mode == "find" && (argc == 5 || argc == 6)) {
            const std::filesystem::path folder = argv[2];
            const int runs = std::max(1, std::atoi(argv[4]));
            std::vector<double> firsts, alls;
            PastSearchOutcome outcome;
            for (int i = -1; i < runs; ++i) {
                const auto start = Clock::now();
                HistoryDb db(folder / "history.sqlite");
                KeptDays days(db, folder / "days");
                double first = -1;
                outcome = FindInPastDays(days, argv[3], {}, [&](const PastDayHits&) {
                    if (first < 0) first = msSince(start);
                });
                if (i < 0) continue;
                firsts.push_back(first);
                alls.push_back(msSince(start));
            }
            std::sort(firsts.begin(), firsts.end());
            std::sort(alls.begin(), alls.end());
            const std::uintmax_t dbBytes = std::filesystem::file_size(folder / "history.sqlite");
            const std::uintmax_t text = textBytes(folder);
            if (argc == 6 && std::string(argv[5]) == "first")
                std::printf("all %.3f ms %.3f\n", alls[alls.size() / 2], firsts[firsts.size() / 2]);
            else
                std::printf("first %.3f hits %zu days %zu bytes %ju text %ju ratio %.3f ms %.3f\n",
                            firsts[firsts.size() / 2], outcome.hitCount, outcome.days.size(), dbBytes, text,
                            static_cast<double>(dbBytes) / static_cast<double>(text), alls[alls.size() / 2]);
            return 0;
        }
        if (mode == "lastseen" && argc >= 5) {
            const std::filesystem::path folder = argv[2];
            const int runs = std::max(1, std::atoi(argv[3]));
            const std::vector<std::string> names(argv + 4, argv + argc);
            std::vector<double> times;
            std::size_t seen = 0;
            for (int i = -1; i < runs; ++i) {
                const auto start = Clock::now();
                HistoryDb db(folder / "history.sqlite");
                KeptDays days(db, folder / "days");
                const std::vector<KeptDay> kept = days.list();
                const auto found = FindLastSeen(days, names, kept.empty() ? "" : kept.front().raceDate);
                if (i < 0) continue;
                times.push_back(msSince(start));
                seen = static_cast<std::size_t>(
                    std::count_if(found.begin(), found.end(), [](const auto& f) { return f.has_value(); }));
            }
            std::sort(times.begin(), times.end());
            std::printf("names %zu seen %zu ms %.3f\n", names.size(), seen, times[times.size() / 2]);
            return 0;
        }
        std::fprintf(stderr, "usage: see the head of bench/HistoryDriver.cpp\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_history: %s\n", error.what());
        return 1;
    }
}
