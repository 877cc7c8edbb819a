// SPDX-License-Identifier: MIT
// The options file, its hexadecimal settings line, and the track-group rules.
#include <gtest/gtest.h>

#include "catalogue/Options.h"
#include "catalogue/TrackGroups.h"
#include "platform/IoError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;

// Checks that settings survive the trip between an Options object and four lines of text on disk,
// and that the choice of reports made from them comes out right. The file cases write or save
// Exec/Morvanta.OPT in a temporary folder and compare fields or bytes. The digit cases pin the
// number conversions by themselves. The track cases go from the table's rows through
// IsTrackFollowed to IsReportFollowed, which takes its types and groups from an Options. The
// string below is the group list of a default Options; load, save and track cases share it.
const std::string kDefaultGroups = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct LoadCase {
    const char* name;
    std::string file;
    Options expected;
};

// Fills Options by position. The flags and the limit are both 16-bit numbers, so swapping them
// still compiles and shows only as a failing case.
Options expect(std::string line1, std::string types, std::string groups, std::string settings, std::uint16_t flags,
               std::uint16_t limit) {
    return Options{std::move(line1), std::move(types), std::move(groups), std::move(settings), flags, limit};
}

class LoadOptionsFile : public ::testing::TestWithParam<LoadCase> {};

// The settings line is compared both as text and by the numbers read from it, since a load keeps
// the text as it stood: "x9" stays "x9" while the flags become 0 and the limit 9.
TEST_P(LoadOptionsFile, FieldsFlagsAndLimit) {
    const auto& c = GetParam();
    test::TempWorkingFolder wf;
    wf.write("Exec/Morvanta.OPT", c.file);
    Options options;
    LoadOptions(wf.folder(), options);
    EXPECT_EQ(options.line1, c.expected.line1);
    EXPECT_EQ(options.reportTypes, c.expected.reportTypes);
    EXPECT_EQ(options.trackGroups, c.expected.trackGroups);
    EXPECT_EQ(options.settings, c.expected.settings);
    EXPECT_EQ(options.flags, c.expected.flags);
    EXPECT_EQ(options.performanceLimit, c.expected.performanceLimit);
}

// Nine characters more than the 31 a load keeps of a line. Groups cut to 31 leave no room for the
// added G, so that case expects none.
const std::string k40(40, 'q');
// The first settings character gives the flags and the second the limit, each as one hexadecimal
// digit: "1b" gives 1 and 11. A flags character that is no digit counts as 0, but a missing
// character leaves the default, so "3" gives flags 3 with limit 7. Lines absent from the file keep
// their defaults too, and a G is still added to default groups.
INSTANTIATE_TEST_SUITE_P(
    Options, LoadOptionsFile,
    ::testing::Values(
        LoadCase{"Empty", "", expect("0000", "AXE", kDefaultGroups + "G", "27", 2, 7)},
        LoadCase{"TwoLines", crlf({"1234", "AB"}), expect("1234", "AB", kDefaultGroups + "G", "27", 2, 7)},
        LoadCase{"SingleFlagsDigit", crlf({"0000", "AXE", "ABC", "3"}), expect("0000", "AXE", "ABCG", "3", 3, 7)},
        LoadCase{"NoFlagsDigit", crlf({"0000", "AXE", "ABC", "x9"}), expect("0000", "AXE", "ABCG", "x9", 0, 9)},
        LoadCase{"LegalModeSevenLimitZero", crlf({"0000", "AXE", "ABC", "F0"}),
                 expect("0000", "AXE", "ABCG", "F0", 15, 0)},
        LoadCase{"LowerCaseDigits", crlf({"0000", "AXE", "ABC", "1b"}), expect("0000", "AXE", "ABCG", "1b", 1, 11)},
        LoadCase{"EmptySettingsLine", crlf({"0000", "AXE", "ABC", ""}), expect("0000", "AXE", "ABCG", "", 2, 7)},
        LoadCase{"LongLinesCutTo31", crlf({k40, k40, k40, "4A" + k40}),
                 expect(k40.substr(0, 31), k40.substr(0, 31), k40.substr(0, 31), ("4A" + k40).substr(0, 31), 4, 10)},
        LoadCase{"LineOneKeptAsItStands", crlf({"\xB3\xC4 any thing \x01", "E"}),
                 expect("\xB3\xC4 any thing \x01", "E", kDefaultGroups + "G", "27", 2, 7)},
        LoadCase{"GroupsAlreadyEndingInG", crlf({"0000", "AXE", "AG"}), expect("0000", "AXE", "AGG", "27", 2, 7)}),
    [](const auto& info) { return info.param.name; });

TEST(OptionsFile, DefaultsSaveAsFourLines) {
    test::TempWorkingFolder wf;
    Options options;
    // A save builds this text anew from the flags 2 and the limit 7 and puts it back into the
    // object, so the old text must not reach the file.
    options.settings = "stale";
    SaveOptions(wf.folder(), options);
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", kDefaultGroups, "27"}));
    EXPECT_EQ(options.settings, "27");
}

TEST(OptionsFile, DuplexIsNotStored) {
    test::TempWorkingFolder wf;
    Options options;
    options.flags = 0x1B;  // mode 3, legal, duplex
    options.performanceLimit = 12;
    SaveOptions(wf.folder(), options);
    // Only the low digit of the flags is written: 0x1B gives B, the limit 12 gives C, and the bit
    // 0x10 is lost.
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"0000", "AXE", kDefaultGroups, "BC"}));
    Options back;
    LoadOptions(wf.folder(), back);
    EXPECT_EQ(back.flags, 0x0B);
    EXPECT_EQ(back.performanceLimit, 12);
}

TEST(OptionsFile, EveryLoadGrowsTheGroupsByOneGUntilFull) {
    test::TempWorkingFolder wf;
    wf.write("Exec/morvanta.opt", crlf({"0000", "AXE", "ABC", "27"}));  // found without regard to case
    std::vector<std::size_t> lengths;
    // A fresh Options each round leaves the file as the only carrier of the groups. "ABC" has 4
    // letters after the first load and reaches 31 in the 28th round; the last three rounds show
    // that it stays there.
    for (int run = 0; run < 31; ++run) {
        Options options;
        LoadOptions(wf.folder(), options);
        SaveOptions(wf.folder(), options);
        lengths.push_back(options.trackGroups.size());
    }
    EXPECT_EQ(lengths.front(), 4u);
    EXPECT_EQ(lengths[1], 5u);
    EXPECT_EQ(lengths.back(), 31u);
    Options last;
    LoadOptions(wf.folder(), last);
    EXPECT_EQ(last.trackGroups, "ABC" + std::string(28, 'G'));
}

TEST(OptionsFile, MissingFileOrFolderIsAnError) {
    test::TempWorkingFolder wf;
    Options options;
    EXPECT_THROW(LoadOptions(wf.folder(), options), IoError);
    // This removes only an empty folder and throws otherwise, so the failed load must not have
    // created a file in it.
    std::filesystem::remove(wf / "Exec");
    EXPECT_THROW(SaveOptions(wf.folder(), options), IoError);
}

TEST(OptionsFile, FailedSaveKeepsTheOldFile) {
    test::TempWorkingFolder wf;
    wf.write("Exec/Morvanta.OPT", crlf({"old", "AXE", "ABC", "27"}));
    test::ChildLimits limits;
    limits.fileSizeLimit = 10;  // the new file cannot be written whole
    Options options;
    // The default options take 44 bytes, so the limit is met within the second line. The child
    // process keeps that limit away from the test's own writes.
    EXPECT_EQ(test::RunInChild(limits, [&] { SaveOptions(wf.folder(), options); }), test::ChildResult::ThrewIoError);
    EXPECT_EQ(wf.read("Exec/Morvanta.OPT"), crlf({"old", "AXE", "ABC", "27"}));
    // A single entry shows that no partly written file stays beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf / "Exec"), {}), 1);
}

// Width 0 asks for as many digits as the value needs, at least one. Another width is exact: 5 in
// three digits is "005", and 0x1234 in two keeps the low digits "34".
struct HexTextCase {
    unsigned value;
    unsigned width;
    const char* text;
};

class HexTextDigits : public ::testing::TestWithParam<HexTextCase> {};

TEST_P(HexTextDigits, UpperCaseDigitsCutOrPadded) {
    EXPECT_EQ(HexText(GetParam().value, GetParam().width), GetParam().text);
}

// The expected text serves as the test's name, so two cases cannot share one text.
INSTANTIATE_TEST_SUITE_P(Options, HexTextDigits,
                         ::testing::Values(HexTextCase{0, 0, "0"}, HexTextCase{255, 0, "FF"},
                                           HexTextCase{0xABC, 0, "ABC"}, HexTextCase{0x1B, 1, "B"},
                                           HexTextCase{7, 1, "7"}, HexTextCase{5, 3, "005"},
                                           HexTextCase{0x1234, 2, "34"}, HexTextCase{0, 4, "0000"},
                                           HexTextCase{0xFFFFFFFF, 0, "FFFFFFFF"}),
                         [](const auto& info) { return std::string(info.param.text); });

TEST(HexValue, DigitsOnlyAnyCase) {
    EXPECT_EQ(HexValue("1b"), 27u);
    EXPECT_EQ(HexValue("1B"), 27u);
    EXPECT_EQ(HexValue("x9"), 9u);
    EXPECT_EQ(HexValue("F0"), 240u);
    // Characters that are no digits are skipped, not read as zeros: the result is 1, not 0x100,
    // and the minus sign has no effect.
    EXPECT_EQ(HexValue("-1 z"), 1u);
    EXPECT_EQ(HexValue(""), 0u);
    EXPECT_EQ(HexValue("xyz"), 0u);
}

// ---- track groups -----------------------------------------------------------------------------

TEST(TrackGroups, TableRows) {
    EXPECT_EQ(TrackGroupTable.size(), 32u);
    EXPECT_EQ(TrackGroupRowCount(), 25u);
    EXPECT_EQ(TrackGroupTable[0], "(A) Tam                 ");
    EXPECT_EQ(TrackGroupTable[10], "(K) CDx Kee TPx ElP KDx ");
    EXPECT_EQ(TrackGroupTable[24], "(Y) Bel Aqu Sar         ");
    // Each filled row is 24 characters wide with its letter at index 1, in order from A to Y, so
    // neither Z nor @ has a row.
    for (std::size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(TrackGroupTable[i].size(), 24u) << i;
        EXPECT_EQ(TrackGroupTable[i][1], static_cast<char>('A' + i)) << i;
    }
    for (std::size_t i = 25; i < 32; ++i) EXPECT_TRUE(TrackGroupTable[i].empty()) << i;
}

struct TrackCase {
    const char* code;
    const char* groups;
    bool followed;
};

class TrackFollowed : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackFollowed, SomeRowHoldsTheCodeAndAFollowedLetter) {
    EXPECT_EQ(IsTrackFollowed(GetParam().code, GetParam().groups), GetParam().followed)
        << GetParam().code << " in " << GetParam().groups;
}

// The code is matched as part of a row's text and with regard to case, so "Px" is found through
// "TPx" in row K, while "tam" is not found in row A. An empty code is refused outright, though it
// would be part of any text.
INSTANTIATE_TEST_SUITE_P(TrackGroups, TrackFollowed,
                         ::testing::Values(TrackCase{"Tam", "A", true}, TrackCase{"Tam", "BCD", false},
                                           TrackCase{"Aqu", "Y", true}, TrackCase{"TPx", "K", true},
                                           TrackCase{"WOx", "@G", true}, TrackCase{"GPx", "@G", false},
                                           // a short code is found in any row that holds it
                                           TrackCase{"Px", "K", true}, TrackCase{"Px", "R", true},
                                           TrackCase{"Px", "ABCDEGHJLMNOPQSTUVWXY", false}, TrackCase{"x", "B", true},
                                           TrackCase{"Zzz", kDefaultGroups.c_str(), false},
                                           TrackCase{"", kDefaultGroups.c_str(), false}, TrackCase{"tam", "A", false}),
                         // "TamInA", "PxInABCDEGHJLMNOPQSTUVWXY", "NothingInAnyGroup"
                         [](const auto& info) {
                             const TrackCase& c = info.param;
                             // Compares the contents, not the pointers, and shortens the full list
                             // to one word.
                             const std::string groups = c.groups == kDefaultGroups ? "AnyGroup" : c.groups;
                             std::string name = *c.code ? c.code : "Nothing";
                             name += "In";
                             // A test name may not hold @, so "WOx" in "@G" becomes "WOxInAtG".
                             for (char g : groups) name += g == '@' ? std::string("At") : std::string(1, g);
                             return name;
                         });

TEST(TrackGroups, ReportFollowedByTypeAndTrack) {
    Options options;  // "AXE" of every group
    EXPECT_TRUE(IsReportFollowed("A12Tam", options));
    // Only the three characters after the first three count as the track code; with " rest"
    // included, no row would match.
    EXPECT_TRUE(IsReportFollowed("E12GPx rest", options));
    EXPECT_FALSE(IsReportFollowed("B12Tam", options));  // type not followed
    EXPECT_FALSE(IsReportFollowed("A12Zzz", options));  // track in no row
    EXPECT_FALSE(IsReportFollowed("A12", options));     // no track code
    EXPECT_FALSE(IsReportFollowed("", options));
    options.reportTypes = "C";
    EXPECT_TRUE(IsReportFollowed("C12Tam", options));  // followed; the list drops unknown types itself
    // No row has the letter @, so G alone decides here: WOx stands in its row and Tam does not.
    options.trackGroups = "@G";
    options.reportTypes = "AXE";
    EXPECT_TRUE(IsReportFollowed("A12WOx", options));
    EXPECT_FALSE(IsReportFollowed("A12Tam", options));
}

}  // namespace
}  // namespace morvanta
