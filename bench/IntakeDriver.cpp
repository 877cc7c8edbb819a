// SPDX-License-Identifier: MIT
// The day's intake as the program's start-up runs it, as one command for timing: the day's
// start-up without the window's hooks (options, output mode, job counter, decoding the data
// file while its text is cut into the report files, the report list with the E reports
// limited).
//
//   bench_intake FOLDER [first]   FOLDER is a working folder holding Data/Morvanta.DAT; with
//                                 "first", the file of the list's first report is printed
#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/WorkingFolder.h"
#include "session/Day.h"

int main(int argc, char** argv) {
    using namespace morvanta;
    const bool printFirst = argc == 3 && std::string_view(argv[2]) == "first";
    if (argc != 2 && !printFirst) {
        std::fprintf(stderr, "usage: bench_intake FOLDER [first]\n");
        return 2;
    }
    try {
        Day day(WorkingFolder{std::filesystem::path(argv[1])});
        day.StartUp({});
        if (day.reports().empty()) {
            std::fprintf(stderr, "bench_intake: the day has no reports\n");
            return 1;
        }
        if (printFirst && day.list().selected >= 0) std::printf("%s\n", day.EntryFile(day.list().selected).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_intake: %s\n", error.what());
        return 1;
    }
}
