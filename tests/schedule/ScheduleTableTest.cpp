// SPDX-License-Identifier: MIT
// Loading the schedule table from SimoDump.LST.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/IoError.h"
#include "schedule/ScheduleTable.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Loads schedule files of different shapes and compares the resulting tables. Each test writes the
// file first, since loading reads it from the folder. An empty file gives an empty table, while a
// missing one throws.
TEST(ScheduleTable, LinesAllKeptAndCut) {
    test::TempWorkingFolder wf;
    std::string lines;
    // Even the shortest line has 76 characters, so each of the 600 must be cut to 63.
    for (int i = 0; i < 600; ++i) lines += "line " + std::to_string(i) + std::string(70, '.') + "\r\n";
    wf.write("SimoDump.LST", lines);
    const ScheduleTable table = LoadScheduleTable(wf.folder());
    ASSERT_EQ(table.size(), 600u);
    EXPECT_EQ(table[599], ("line 599" + std::string(70, '.')).substr(0, 63));
    for (const auto& line : table) EXPECT_EQ(line.size(), 63u);

    wf.write("SimoDump.LST", "");
    EXPECT_TRUE(LoadScheduleTable(wf.folder()).empty());
}

TEST(ScheduleTable, MissingFileFailsAndAnyCaseIsFound) {
    test::TempWorkingFolder wf;
    EXPECT_THROW(LoadScheduleTable(wf.folder()), IoError);
    wf.write("simodump.lst", "one\r\nshort\r\n");
    EXPECT_EQ(LoadScheduleTable(wf.folder()), (ScheduleTable{"one", "short"}));
}

}  // namespace
}  // namespace morvanta
