// SPDX-License-Identifier: MIT
// Which files may hold code the program runs: the print module, the program file and the
// program the desktop launcher starts. Files of another user are made by chown, so those rows
// run only for root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/OwnCode.h"
#include "tests/support/TempFolder.h"

namespace morvanta {
namespace {

// Builds file system entries in a fresh temporary folder and compares the reason the ownership
// checks return for them, where an empty reason means acceptance. A table row pairs a callback
// that makes the entry "code" with the answer expected from WhyNotOwnCode(), and one parameterised
// test runs the rows. Separate tests put folder modes and owners through WhyNotOwnFolder() and
// apply the file check to the running executable.
constexpr uid_t kOtherUser = 65534;  // nobody

struct CodeCase {
    const char* label;
    bool needsRoot;
    std::function<void(const std::filesystem::path& dir)> make;  ///< makes dir/"code"
    const char* why;                                             ///< empty: the file may hold code
};

// The temporary stream is closed at the end of its statement, so the text is written before a mode
// such as 0500 takes the write permission away. The explicit chmod() gives the exact mode whatever
// the umask: under 022, creation alone could not yield 0775.
void program(const std::filesystem::path& file, mode_t mode) {
    std::ofstream(file) << "#!/bin/sh\n";
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

const CodeCase kCodeCases[] = {
    {"OwnFile", false, [](auto& d) { program(d / "code", 0755); }, ""},
    {"OwnFileReadOnly", false, [](auto& d) { program(d / "code", 0500); }, ""},
    {"GroupMayWrite", false, [](auto& d) { program(d / "code", 0775); }, "other users can write to it"},
    {"OthersMayWrite", false, [](auto& d) { program(d / "code", 0757); }, "other users can write to it"},
    {"OwnLinkToOwnFile", false,
     [](auto& d) {
         program(d / "real", 0755);
         std::filesystem::create_symlink(d / "real", d / "code");
     },
     ""},
    {"OwnLinkToWritableFile", false,
     [](auto& d) {
         // The link belongs to the user running the test, so the refusal has to come from the mode
         // of the file it leads to.
         program(d / "real", 0777);
         std::filesystem::create_symlink(d / "real", d / "code");
     },
     "other users can write to it"},
    {"Folder", false, [](auto& d) { std::filesystem::create_directory(d / "code"); }, "it is not a regular file"},
    {"Pipe", false, [](auto& d) { ASSERT_EQ(::mkfifo((d / "code").c_str(), 0755), 0); }, "it is not a regular file"},
    {"Missing", false, [](auto&) {}, "No such file or directory"},
    {"DanglingLink", false, [](auto& d) { std::filesystem::create_symlink(d / "gone", d / "code"); },
     "No such file or directory"},
    {"OtherUsersFile", true,
     [](auto& d) {
         program(d / "code", 0755);
         ASSERT_EQ(::chown((d / "code").c_str(), kOtherUser, kOtherUser), 0);
     },
     "it belongs to another user"},
    {"OtherUsersLinkToOwnFile", true,
     [](auto& d) {
         program(d / "real", 0755);
         std::filesystem::create_symlink(d / "real", d / "code");
         // lchown() changes the link itself; chown() would follow it and give away "real" instead,
         // which would test the wrong refusal.
         ASSERT_EQ(::lchown((d / "code").c_str(), kOtherUser, kOtherUser), 0);
     },
     "it is a link another user made"},
    {"OwnLinkToOtherUsersFile", true,
     [](auto& d) {
         program(d / "real", 0755);
         ASSERT_EQ(::chown((d / "real").c_str(), kOtherUser, kOtherUser), 0);
         std::filesystem::create_symlink(d / "real", d / "code");
     },
     "it belongs to another user"},
};

class OwnCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(OwnCode, FileMayHoldCodeOnlyWhenNoOtherUserCouldHavePutItThere) {
    const CodeCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    test::TempDir dir("morvanta-own-code");
    c.make(dir.path());
    // A failed ASSERT inside make() returns only from the callback or its helper, so without this
    // check the test would go on to judge an entry that was not fully made.
    if (HasFatalFailure()) return;
    EXPECT_EQ(WhyNotOwnCode(dir.path() / "code"), c.why);
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OwnCode, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(OwnCode, FolderMayHoldCodeOnlyWhenNoOtherUserCanWriteInIt) {
    test::TempDir dir("morvanta-own-code");
    const auto sub = dir.path() / "sub";
    std::filesystem::create_directory(sub);
    const struct {
        mode_t mode;
        const char* why;
    } rows[] = {
        {0755, ""},
        {0700, ""},
        {0775, "other users can write in it"},
        {01777, "other users can write in it"},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(::chmod(sub.c_str(), row.mode), 0);
        EXPECT_EQ(WhyNotOwnFolder(sub), row.why) << std::oct << row.mode;
    }
    std::ofstream(dir.path() / "file") << "x";
    EXPECT_EQ(WhyNotOwnFolder(dir.path() / "file"), "it is not a folder");
    if (::geteuid() == 0) {
        // The loop above leaves the folder at 01777. Back at 0755, ownership is the only thing
        // left to refuse.
        ASSERT_EQ(::chmod(sub.c_str(), 0755), 0);
        ASSERT_EQ(::chown(sub.c_str(), kOtherUser, kOtherUser), 0);
        EXPECT_EQ(WhyNotOwnFolder(sub), "it belongs to another user");
    }
}

TEST(OwnCode, TheRunningProgramIsThisTestsOwnFile) {
    const std::filesystem::path self = RunningProgramFile();
    EXPECT_TRUE(self.is_absolute());
    EXPECT_EQ(self.filename(), "test_platform");
    // The test binary must itself meet the table's rules: built with mode 0775, it would get a
    // reason here.
    EXPECT_EQ(WhyNotOwnCode(self), "");
}

}  // namespace
}  // namespace morvanta
