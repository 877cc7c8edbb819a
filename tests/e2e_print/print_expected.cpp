// SPDX-License-Identifier: MIT
// What a PRINT job right after start-up should produce, made from a copy of a working folder
// (Morvanta.TXT, SimoDump.LST, Exec/Morvanta.OPT) and a given stamp:
//
//   print_expected FOLDER WEEKDAY TIME COUNTER
//
// cuts the report text, builds the list the program starts with (performance limit applied,
// every report checked but the X reports), writes the stamped print file Morvanta.PRN of the
// checked reports and, when the options name a PCL mode, the stream Morvanta.PCL of it (Legal
// and Duplex off, as the dialog's boxes start).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "catalogue/Options.h"
#include "catalogue/ReportList.h"
#include "intake/ReportFiles.h"
#include "print/Backends.h"
#include "print/OutputModes.h"
#include "print/PrintJob.h"

int main(int argc, char** argv) {
    using namespace morvanta;
    if (argc != 5 || std::string(argv[2]).size() != 1) {
        std::fprintf(stderr, "usage: print_expected FOLDER WEEKDAY TIME COUNTER\n");
        return 2;
    }
    try {
        const WorkingFolder folder(argv[1]);
        Options options;
        if (folder.exists("Exec/Morvanta.OPT")) LoadOptions(folder, options);
        const ReportNameList reports = SplitReportText(folder);
        ReportListModel list = BuildReportList(reports, options);
        LimitFollowedPerformances(folder, reports, options);
        SetInitialChecks(list);
        std::vector<std::string> files;
        for (const ListEntry& entry : list.entries)
            if (entry.checked && !entry.blank()) files.push_back(reports[static_cast<std::size_t>(entry.report)].file);

        const auto counter = static_cast<std::uint16_t>(std::atoi(argv[4]));
        WritePrintFile(folder, files, JobStamp(argv[2][0], argv[3], counter));
        const int mode = OutputStateFromFlags(options.flags).mode;
        if (IsPclMode(mode)) PrintPCL(folder, "Morvanta.PRN", LayoutLetter(mode), false, false);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "print_expected: %s\n", e.what());
        return 1;
    }
}
