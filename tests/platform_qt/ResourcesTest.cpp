// SPDX-License-Identifier: MIT
// Writing a compiled-in resource to a file of the working folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "platform/qt/Resources.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// data/all-bytes.bin: the 256 byte values in order.
std::string allBytes() {
    // The counter is an int because a char could never reach 256 and the loop would not end. The
    // result holds NUL, CR and LF, so a copy that stops at a zero byte or translates line ends
    // cannot match it.
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

TEST(ResourceToFile, ReplacesTheFileWithTheResourceByteForByte) {
    test::TempWorkingFolder folder;
    // The old file is 1000 bytes and the resource 256, so a write that failed to cut off the old
    // tail would show in the comparison.
    folder.write("Help/A-Report.HLP", std::string(1000, 'x'));
    ResourceToFile("platform-test/all-bytes", folder / "Help/A-Report.HLP");
    EXPECT_EQ(folder.read("Help/A-Report.HLP"), allBytes());
    std::size_t entries = 0;
    // Help holds just the one file, so a second entry could only be something the replacement left
    // beside it.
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
        // The ":/" prefix is Qt's resource path, so the error names the resource as what failed to
        // open, not the target file.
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
    // The failed call must not have made the folder on its way to the error.
    EXPECT_FALSE(std::filesystem::exists(folder / "Help"));
}

// A link or a pipe planted at a help file's name is replaced, never written through or opened.
TEST(ResourceToFile, PlantedLinkOrPipeIsReplacedNotFollowed) {
    ::alarm(30);  // an open that blocks on the pipe fails the test rather than hanging it
    test::TempWorkingFolder folder;
    // The link's target lies outside the working folder, where a write that followed the link
    // would do its damage.
    const auto outside = folder.root().parent_path() / "outside.txt";
    {
        std::FILE* f = std::fopen(outside.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("outside", f);
        std::fclose(f);
    }
    std::filesystem::create_symlink(outside, folder / "Help/A-Report.HLP");
    // Opening a pipe for writing blocks until a reader comes, and here none ever does.
    ASSERT_EQ(::mkfifo((folder / "Help/B-Report.HLP").c_str(), 0644), 0);
    ResourceToFile("platform-test/all-bytes", folder / "Help/A-Report.HLP");
    ResourceToFile("platform-test/all-bytes", folder / "Help/B-Report.HLP");
    ::alarm(0);
    EXPECT_EQ(folder.read("Help/A-Report.HLP"), allBytes());
    EXPECT_EQ(folder.read("Help/B-Report.HLP"), allBytes());
    // symlink_status looks at the entry itself. A status call that follows links would report a
    // regular file even if the link were still in place.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "Help/A-Report.HLP")));
    EXPECT_EQ(readFileBytes(outside), "outside");
}

}  // namespace
}  // namespace morvanta
