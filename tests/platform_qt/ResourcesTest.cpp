// SPDX-License-Identifier: MIT
// Writing a compiled-in resource to a file of the working folder.
#include <gtest/gtest.h>

#include "platform/IoError.h"
#include "platform/qt/Resources.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// data/all-bytes.bin: the 256 byte values in order.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

TEST(ResourceToFile, ReplacesTheFileWithTheResourceByteForByte) {
    test::TempWorkingFolder folder;
    folder.write("Help/A-Report.HLP", std::string(1000, 'x'));
    ResourceToFile("platform-test/all-bytes", folder / "Help/A-Report.HLP");
    EXPECT_EQ(folder.read("Help/A-Report.HLP"), allBytes());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder / "Help")) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST(ResourceToFile, MissingResourceLeavesTheFileAlone) {
    test::TempWorkingFolder folder;
    folder.write("SimoDump.Lst", "old schedule\r\n");
    try {
        ResourceToFile("platform-test/none", folder / "SimoDump.Lst");
        FAIL() << "a missing resource was written";
    } catch (const IoError& e) {
        EXPECT_EQ(e.operation(), "open");
        EXPECT_EQ(e.file(), ":/platform-test/none");
    }
    EXPECT_EQ(folder.read("SimoDump.Lst"), "old schedule\r\n");
}

TEST(ResourceToFile, MissingFolderIsACreateError) {
    test::TempWorkingFolder folder;
    std::filesystem::remove_all(folder / "Help");
    try {
        ResourceToFile("platform-test/all-bytes", folder / "Help/A-Report.HLP");
        FAIL() << "wrote into a missing folder";
    } catch (const IoError& e) {
        EXPECT_EQ(e.operation(), "create");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "Help"));
}

}  // namespace
}  // namespace morvanta
