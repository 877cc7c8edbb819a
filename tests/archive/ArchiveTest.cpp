// SPDX-License-Identifier: MIT
// Archive names, and saving checked reports into an archive and loading one back, on real
// files in a temporary working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;

struct NameCase {
    const char* label;
    std::string name;
    std::string fault;  ///< what the box says; empty for a valid name
};

class ArchiveNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ArchiveNames, Validation) {
    EXPECT_EQ(IsValidArchiveName(GetParam().name), GetParam().fault.empty());
    EXPECT_EQ(ArchiveNameFault(GetParam().name), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, ArchiveNames,
    ::testing::Values(
        NameCase{"Day1Txt", "DAY1.TXT", ""}, NameCase{"NoPoint", "MAY12", ""}, NameCase{"OneEach", "A.B", ""},
        NameCase{"NothingAfterPoint", "DAY.", ""},
        NameCase{"TooLong", "TOOLONGNAME.TXT", "it is longer than 12 characters"},
        NameCase{"PointFirst", ".TXT", "it begins with a point"},
        NameCase{"FourAfterPoint", "A.TEXT", "more than three characters follow its point"},
        NameCase{"SecondPoint", "A.B.C", "it holds a second point"}, NameCase{"Blank", "MY DAY", "it holds a blank"},
        NameCase{"Plus", "A+B", "it holds the character +, which a file name cannot hold"},
        NameCase{"TwelveCharacters", "ABCDEFGH.TXT", ""},
        NameCase{"ThirteenCharacters", "ABCDEFGHI.TXT", "it is longer than 12 characters"},
        NameCase{"TwelveWithoutPoint", "ABCDEFGHIJKL", ""}, NameCase{"ThreeAfterPointOfLongName", "ABCDEFGH.TX", ""},
        NameCase{"TwoPointsTogether", "A..B", "it holds a second point"},
        NameCase{"OnlyPoint", ".", "it begins with a point"}, NameCase{"Tab", "A\tB", "it holds a control character"},
        NameCase{"ControlByte", "A\x01", "it holds a control character"},
        NameCase{"NulByte", std::string("A\0B", 3), "it holds a control character"},
        NameCase{"DeleteCharacterAllowed", "DAY\x7F.TXT", ""}, NameCase{"HighBytesAllowed", "\x80\xE9T\xFF.\xC4", ""},
        NameCase{"OtherPunctuation", "A-B_C!#$%&'(", ""}, NameCase{"EmptyIsValidHere", "", ""}),
    [](const auto& info) { return info.param.label; });

TEST(ArchiveNames, EveryByteBetweenTwoLetters) {
    // codes of 32 or less and the thirteen characters of the file system are refused; every
    // other byte is allowed, DEL and the codes of 128 and above included
    const std::string forbidden = "\"*+,/:;<=>?\\|";
    for (int c = 0; c < 256; ++c) {
        const std::string name = std::string("A") + static_cast<char>(c) + "B";
        const bool expected = c > 32 && forbidden.find(static_cast<char>(c)) == std::string::npos;
        EXPECT_EQ(IsValidArchiveName(name), expected) << "byte " << c;
    }
}

struct LookupCase {
    const char* label;
    std::string saved;  ///< the archive file's name on disk
    std::string typed;
};

class ArchiveLookup : public ::testing::TestWithParam<LookupCase> {};

// Load finds a saved archive under its name typed in the other case.
TEST_P(ArchiveLookup, FindsTheSavedFileInAnyCase) {
    test::TempWorkingFolder wf;
    wf.write("Archive/" + GetParam().saved, "\x0C@A01Tam\r\n");
    const auto path = ArchivePath(wf.folder(), GetParam().typed);
    EXPECT_EQ(path, wf / ("Archive/" + GetParam().saved));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

INSTANTIATE_TEST_SUITE_P(Names, ArchiveLookup,
                         ::testing::Values(LookupCase{"Ascii", "DAY1.TXT", "day1.txt"},
                                           LookupCase{"AcuteE", "\xC3\x89LAN.TXT", "\xC3\xA9lan.txt"},
                                           LookupCase{"AcuteELowerSaved", "\xC3\xA9lan.txt", "\xC3\x89LAN.TXT"},
                                           LookupCase{"Umlaut", "M\xC3\x9CLLER", "m\xC3\xbcller"},
                                           LookupCase{"Sigma", "\xCE\xA3UM", "\xCF\x83um"},
                                           LookupCase{"DeleteCharacter", "DAY\x7F.TXT", "day\x7F.txt"}),
                         [](const auto& info) { return info.param.label; });

// The archives a load offers: the files of Archive/ by their names whatever the case, a link to
// a file among them, a folder and a link to nothing left out; none once the folder is gone.
TEST(ArchiveList, TheFilesOfTheArchiveFolderByName) {
    test::TempWorkingFolder wf;
    EXPECT_TRUE(ArchiveFiles(wf.folder()).empty());
    for (const char* name : {"sat2.txt", "DAY1.TXT", "\xC3\x89LAN", "day10", "Mon"})
        wf.write(std::string("Archive/") + name, "\x0C@A01Tam\r\n");
    wf.write("kept.txt", "\x0C@A01Tam\r\n");
    std::filesystem::create_symlink(wf / "kept.txt", wf / "Archive/linked");
    std::filesystem::create_symlink(wf / "gone.txt", wf / "Archive/dangling");
    std::filesystem::create_directory(wf / "Archive/FOLDER");
    EXPECT_EQ(ArchiveFiles(wf.folder()),
              (std::vector<std::string>{"DAY1.TXT", "day10", "linked", "Mon", "sat2.txt", "\xC3\x89LAN"}));
    std::filesystem::remove_all(wf / "Archive");
    EXPECT_TRUE(ArchiveFiles(wf.folder()).empty());
}

// A working folder with a day's report files, as the cutting of the report text leaves it.
class ArchiveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        wf.write("A12GPx", "\x0C@A12GPx\r\nrating \xB3 line\r\n\r\n");
        wf.write("x12gpx", "\x02@X12GPx summary\nlast line without end");  // spelled in other case
        wf.write("E12AQU", crlf({"\x0C@E12AQU", "performance 1", "performance 2"}));
    }

    test::TempWorkingFolder wf;
};

TEST_F(ArchiveFiles, GatherThenCopyBackRoundTrip) {
    const auto archive = ArchivePath(wf.folder(), "DAY1.TXT");
    EXPECT_EQ(archive, wf / "Archive/DAY1.TXT");
    GatherCheckedReports(wf.folder(), {"A12GPx", "", "B12GPx", "X12GPx", "E12AQU"}, archive);

    // missing and blank entries skipped; lines copied one by one, each ending in CR LF
    const std::string expected = "\x0C@A12GPx\r\nrating \xB3 line\r\n\r\n" +
                                 crlf({"\x02@X12GPx summary", "last line without end"}) +
                                 crlf({"\x0C@E12AQU", "performance 1", "performance 2"});
    EXPECT_EQ(wf.read("Archive/DAY1.TXT"), expected);

    wf.write("morvanta.txt", "the day's text before the load\r\n");
    CopyArchiveToReportText(wf.folder(), ArchivePath(wf.folder(), "day1.txt"));
    EXPECT_EQ(wf.read("morvanta.txt"), expected);
    EXPECT_FALSE(wf.exists("Morvanta.TXT"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf.root()), {}), 4 + 4);  // no stray files
}

TEST_F(ArchiveFiles, NothingCheckedGivesAnEmptyArchive) {
    const auto archive = ArchivePath(wf.folder(), "EMPTY");
    wf.write("Archive/EMPTY", "an older archive of that name\r\n");
    GatherCheckedReports(wf.folder(), {}, archive);
    EXPECT_EQ(wf.read("Archive/EMPTY"), "");

    wf.write("Morvanta.TXT", crlf({"\x0C@A12GPx"}));
    CopyArchiveToReportText(wf.folder(), archive);
    EXPECT_EQ(wf.read("Morvanta.TXT"), "");
}

TEST_F(ArchiveFiles, SaveIntoMissingArchiveFolderFails) {
    std::filesystem::remove(wf / "Archive");
    EXPECT_THROW(GatherCheckedReports(wf.folder(), {"A12GPx"}, ArchivePath(wf.folder(), "DAY1")), IoError);
    EXPECT_FALSE(wf.exists("Archive"));
}

TEST_F(ArchiveFiles, FailedSaveLeavesTheOlderArchiveWhole) {
    // a report file that cannot be read halfway through the save
    std::filesystem::create_symlink("/proc/self/mem", wf / "B12GPx");
    ASSERT_THROW(readFileBytes(wf / "B12GPx"), IoError);

    wf.write("Archive/DAY1.TXT", "an older archive\r\n");
    EXPECT_THROW(GatherCheckedReports(wf.folder(), {"A12GPx", "B12GPx"}, ArchivePath(wf.folder(), "DAY1.TXT")),
                 IoError);
    EXPECT_EQ(wf.read("Archive/DAY1.TXT"), "an older archive\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf / "Archive"), {}), 1);
}

TEST_F(ArchiveFiles, LoadOfAMissingArchiveLeavesTheReportText) {
    wf.write("Morvanta.TXT", "kept\r\n");
    const auto archive = ArchivePath(wf.folder(), "NOSUCH");
    EXPECT_EQ(archive, wf / "Archive/NOSUCH");
    EXPECT_THROW(CopyArchiveToReportText(wf.folder(), archive), IoError);
    EXPECT_EQ(wf.read("Morvanta.TXT"), "kept\r\n");
}

}  // namespace
}  // namespace morvanta
