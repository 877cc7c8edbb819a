// SPDX-License-Identifier: MIT
// Print commands for timing the PCL back end on a whole day's print file, each a step the
// program's PRINT runs. No Qt here: the program has it loaded long before a PRINT, so its
// loading is no part of the job's time.
//
//   bench_print_driver prepare FOLDER      intake of the day (every report type followed), all
//                                          listed reports checked, Morvanta.PRN written stamped
//   bench_print_driver pcl FOLDER [L]      Morvanta.PRN to Morvanta.PCL in layout L (default H)
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/DataDecoder.h"
#include "intake/ReportFiles.h"
#include "platform/WorkingFolder.h"
#include "print/Backends.h"
#include "print/PrintJob.h"

namespace morvanta {
namespace {

constexpr const char* kPrintFile = "Morvanta.PRN";

int usage() {
    std::fprintf(stderr, "usage: bench_print_driver prepare FOLDER | pcl FOLDER [LETTER]\n");
    return 2;
}

char letterArgument(int argc, char** argv, int index) {
    return argc > index && argv[index][0] != '\0' ? argv[index][0] : 'H';
}

int prepare(const WorkingFolder& folder) {
    Options options;
    if (folder.exists("Exec/Morvanta.OPT")) LoadOptions(folder, options);
    options.reportTypes = "ABEX";
    SaveOptions(folder, options);

    DecodeDataFile(folder, LoadSubscriberCode(folder), nullptr);
    const ReportNameList reports = SplitReportText(folder);
    const ReportListModel list = BuildReportList(reports, options);
    LimitFollowedPerformances(folder, reports, options);

    // Check ALL, then PRINT: every listed report in list order.
    std::vector<std::string> files;
    for (const ListEntry& entry : list.entries)
        if (!entry.blank()) files.push_back(reports[static_cast<std::size_t>(entry.report)].file);
    WritePrintFile(folder, files, JobStamp('6', "14:05:09", 42));
    std::printf("%zu reports in %s\n", files.size(), kPrintFile);
    return files.empty() ? 1 : 0;
}

}  // namespace
}  // namespace morvanta

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    try {
        const WorkingFolder folder{std::filesystem::path(argv[2])};
        if (command == "prepare") return prepare(folder);
        if (command == "pcl") {
            PrintPCL(folder, kPrintFile, letterArgument(argc, argv, 3), false, false);
            return 0;
        }
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_print_driver: %s\n", error.what());
        return 1;
    }
}
