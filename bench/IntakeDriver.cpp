// SPDX-License-Identifier: MIT
// The day's intake as the program's start-up runs it, as one command for timing: options,
// decoding the data file, splitting the report text, and the report list with the E reports
// limited.
//
//   bench_intake FOLDER [first]   FOLDER is a working folder holding Data/Morvanta.DAT; with
//                                 "first", the file of the list's first report is printed
#include <cstdio>
#include <exception>
#include <string_view>

#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/DataDecoder.h"
#include "intake/ReportFiles.h"
#include "platform/WorkingFolder.h"
#include "schedule/ScheduleTable.h"

int main(int argc, char** argv) {
    using namespace morvanta;
    const bool printFirst = argc == 3 && std::string_view(argv[2]) == "first";
    if (argc != 2 && !printFirst) {
        std::fprintf(stderr, "usage: bench_intake FOLDER [first]\n");
        return 2;
    }
    try {
        const WorkingFolder folder{std::filesystem::path(argv[1])};
        Options options;
        if (folder.exists("Exec/Morvanta.OPT"))
            LoadOptions(folder, options);
        else
            SaveOptions(folder, options);

        if (folder.exists("Data/Morvanta.DAT")) DecodeDataFile(folder, LoadSubscriberCode(folder), nullptr);
        ScheduleTable schedule;
        ReportNameList reports;
        ReportListModel list;
        if (folder.exists("Morvanta.TXT")) {
            schedule = LoadScheduleTable(folder);
            reports = SplitReportTextForList(folder, options);
            list = BuildReportList(reports, options);
        }
        SetInitialChecks(list);
        if (reports.empty()) {
            std::fprintf(stderr, "bench_intake: the day has no reports\n");
            return 1;
        }
        if (printFirst && list.selected >= 0)
            std::printf("%s\n", reports[static_cast<std::size_t>(list.entries[list.selected].report)].file.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_intake: %s\n", error.what());
        return 1;
    }
}
