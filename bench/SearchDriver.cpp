// SPDX-License-Identifier: MIT
// The search of every report file of a day, as "Find in all reports" runs it, timed in-process
// after one warm-up run: the day is cut into report files first, as the program's start-up
// leaves it, and joined back at the end.
//
//   bench_search FOLDER TEXT [RUNS [words]]     FOLDER is a working folder holding Morvanta.TXT;
//                                               "words": the text as whole words only
//
// Prints "reports N bytes B hits H ms M", M the median of RUNS (default 1) timed searches in
// milliseconds, last so that bench/pairs.py can read it as a probe.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "intake/ReportFiles.h"
#include "platform/WorkingFolder.h"
#include "search/ReportSearch.h"

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc < 3 || argc > 5 || (argc == 5 && std::string_view(argv[4]) != "words")) {
        std::fprintf(stderr, "usage: bench_search FOLDER TEXT [RUNS [words]]\n");
        return 2;
    }
    try {
        const WorkingFolder folder{std::filesystem::path(argv[1])};
        const int runs = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 1;
        const ReportNameList reports = SplitReportText(folder);
        std::vector<SearchTarget> targets;
        std::uintmax_t bytes = 0;
        for (const ReportFile& r : reports) {
            targets.push_back({r.name, folder.path(r.file)});
            bytes += std::filesystem::file_size(targets.back().path);
        }
        const std::vector<Needle> needles = {Needle(argv[2], false, argc == 5)};
        std::vector<double> times;
        std::size_t hits = 0;
        for (int i = -1; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const SearchOutcome out = SearchReports(targets, needles);
            const auto end = std::chrono::steady_clock::now();
            hits = out.hitCount;
            if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        RejoinReportFiles(folder, reports);
        std::sort(times.begin(), times.end());
        std::printf("reports %zu bytes %ju hits %zu ms %.3f\n", targets.size(), bytes, hits, times[times.size() / 2]);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_search: %s\n", error.what());
        return 1;
    }
}
