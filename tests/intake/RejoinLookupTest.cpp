// SPDX-License-Identifier: MIT
// Joining back finds each report's file under its own name, falls back to a match without
// regard to case for a file renamed since the split, and joins a file named twice once.
#include <gtest/gtest.h>

#include <filesystem>

#include "intake/ReportFiles.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;

std::string reportText(const std::string& name, const std::string& body) {
    return crlf({"\x0C@" + name + " Report", body});
}

class RejoinLookup : public ::testing::Test {
protected:
    RejoinLookup() { wf.write("SimoDump.LST", crlf({"schedule line"})); }

    // Everything in the working folder itself but the report text and the schedule.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(wf.root()))
            if (e.is_regular_file() && e.path().filename() != "Morvanta.TXT" && e.path().filename() != "SimoDump.LST")
                names.push_back(e.path().filename());
        return names;
    }

    test::TempWorkingFolder wf;
};

struct RenameCase {
    const char* name;
    const char* from;  // a file of the split, renamed before the close
    const char* to;
    const char* removed;  // a file gone as well, or null
    const char* body;     // what the report text then holds for A12Tam
};

class RenamedSinceTheSplit : public RejoinLookup, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenamedSinceTheSplit, IsJoinedAndRemovedUnderItsNewSpelling) {
    const RenameCase& c = GetParam();
    wf.write("Morvanta.TXT", reportText("A12Tam", "A original") + reportText("E12GPx", "E full"));
    const ReportNameList reports = SplitReportText(wf.folder());
    wf.write("A12Tam", reportText("A12Tam", "A edited"));
    std::filesystem::rename(wf / c.from, wf / c.to);
    if (c.removed) std::filesystem::remove(wf / c.removed);

    RejoinReportFiles(wf.folder(), reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), reportText("A12Tam", c.body) + reportText("E12GPx", "E full"));
    EXPECT_TRUE(leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Rejoin, RenamedSinceTheSplit,
                         ::testing::Values(RenameCase{"ReportFile", "A12Tam", "a12tam", nullptr, "A edited"},
                                           RenameCase{"ShadowOfE", "E1~GPx", "e1~gpx", nullptr, "A edited"},
                                           RenameCase{"ShadowOfAWithItsFileGone", "A1~Tam", "A1~TAM", "A12Tam",
                                                      "A original"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(RejoinLookup, FileNamedByTwoReportsIsJoinedOnceWhereItFirstComes) {
    wf.write("Morvanta.TXT", "");
    wf.write("A12Tam", reportText("A12Tam", "a"));
    wf.write("B12Aqu", reportText("B12Aqu", "b"));
    const ReportNameList reports = {
        {"A12Tam", "A12Tam", "A1~Tam"}, {"B12Aqu", "B12Aqu", "B1~Aqu"}, {"A12Tam", "A12Tam", "A1~Tam"}};
    RejoinReportFiles(wf.folder(), reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), reportText("A12Tam", "a") + reportText("B12Aqu", "b"));
    EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace morvanta
