// SPDX-License-Identifier: MIT
// Paths of the working folder, with names found without regard to case.
#include <gtest/gtest.h>

#include "platform/Cp437.h"
#include "platform/WorkingFolder.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Checks how a name in any letter case is resolved to the entry that is on disk, and the code page
// 437 conversion and case folding that go with it. The folder tests create real entries in a
// temporary working folder and compare the resolved paths with the spelling on disk. The folding
// tests compare pairs of names by their folded forms, then go through the whole byte table to show
// that nothing beyond the expected letters changes.
TEST(WorkingFolder, FromUserProfile) {
    EXPECT_EQ(WorkingFolder::fromUserProfile("/home/u").root(), "/home/u/VelmoorData/Morvanta");
    // An empty profile still gives a path from the root, not one relative to the current folder.
    EXPECT_EQ(WorkingFolder::fromUserProfile("").root(), "/VelmoorData/Morvanta");
}

TEST(WorkingFolder, NamesMatchWithoutRegardToCase) {
    test::TempWorkingFolder wf;
    wf.write("SimoDump.LST", "x");
    wf.write("Help/A-Report.HLP", "a");
    const auto& f = wf.folder();
    EXPECT_EQ(f.path("SimoDump.Lst"), wf / "SimoDump.LST");
    EXPECT_EQ(f.path("simodump.lst"), wf / "SimoDump.LST");
    // The folder part is matched without regard to case as well, so HELP leads to Help before the
    // file is looked up in it.
    EXPECT_EQ(f.path("HELP/a-report.hlp"), wf / "Help/A-Report.HLP");
    EXPECT_TRUE(f.exists("help/A-REPORT.hlp"));
    EXPECT_FALSE(f.exists("Help"));  // a folder is no file
    // A name that matches nothing is spelled as given.
    EXPECT_EQ(f.path("Morvanta.TXT"), wf / "Morvanta.TXT");
    EXPECT_FALSE(f.exists("Morvanta.TXT"));
    const auto names = f.listNames();
    // The keys are folded names and the values are the spellings on disk, in a list because
    // several entries can fold to one key. Folders are listed too, although exists() does not
    // count them.
    EXPECT_EQ(names.at("simodump.lst"), std::vector<std::string>{"SimoDump.LST"});
    EXPECT_EQ(names.at("help"), std::vector<std::string>{"Help"});
}

// Of several spellings, none the one asked for, every lookup takes the same: a real folder
// before a link, then the first in byte order.
TEST(WorkingFolder, OneSpellingOfEachNameWhateverTheListingOrder) {
    test::TempWorkingFolder wf;
    // Moving Exec away removes the exact spelling, so the lookup has to choose among the others.
    // EXEC would come first in byte order, as 'C' is 0x43 and 'c' 0x63, but it is a link and
    // yields to real folders. Of EXEc, eXEC and exec, EXEc wins because 'E' (0x45) sorts before
    // 'e' (0x65).
    std::filesystem::rename(wf / "Exec", wf / "exec");
    std::filesystem::create_directory(wf / "eXEC");
    std::filesystem::create_directory(wf / "EXEc");
    std::filesystem::create_directory_symlink(wf / "exec", wf / "EXEC");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(wf.folder().path("Exec/Morvanta.OPT"), wf / "EXEc/Morvanta.OPT");
}

TEST(Cp437, BoxDrawingAndRoundTrip) {
    EXPECT_EQ(cp437ToUnicode(0xB3), u'│');
    EXPECT_EQ(cp437ToUnicode(0xC4), u'─');
    EXPECT_EQ(cp437ToUnicode(0xDA), u'┌');
    EXPECT_EQ(cp437ToUnicode(0xC9), u'╔');
    EXPECT_EQ(cp437ToUnicode(0x82), u'é');
    EXPECT_EQ(cp437ToUnicode('A'), u'A');
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::string back;
    // The round trip covers the control bytes and zero too, so no two bytes may share a UTF-16
    // character.
    ASSERT_TRUE(utf16ToCp437(cp437ToUtf16(all), back));
    EXPECT_EQ(back, all);
    // Starting at 99 shows that the failed conversion really stored a position: 2, the index of
    // the euro sign after "ab".
    std::size_t bad = 99;
    EXPECT_FALSE(utf16ToCp437(u"ab€c", back, &bad));
    EXPECT_EQ(bad, 2u);
}

struct FoldCase {
    const char* label;
    std::string a, b;
    bool same;
};

class NameFolding : public ::testing::TestWithParam<FoldCase> {};

// The names of one folder, compared as every lookup compares them.
TEST_P(NameFolding, Compare) { EXPECT_EQ(foldName(GetParam().a) == foldName(GetParam().b), GetParam().same); }

// The byte strings in Cp437AllPairs match by position, 0x80 with 0x87 and so on for ten pairs.
// DeleteCharacter splits its literals because a hex escape would otherwise take the following B as
// another digit.
INSTANTIATE_TEST_SUITE_P(Names, NameFolding,
                         ::testing::Values(FoldCase{"Ascii", "DAY1.TXT", "day1.txt", true},
                                           FoldCase{"Utf8AcuteE", "\xC3\x89LAN.TXT", "\xC3\xA9lan.txt", true},
                                           FoldCase{"Utf8Umlauts", "\xC3\x84\xC3\x96\xC3\x9C",
                                                    "\xC3\xA4\xC3\xB6\xC3\xBC", true},
                                           FoldCase{"Utf8CedillaRingAeTilde", "\xC3\x87\xC3\x85\xC3\x86\xC3\x91",
                                                    "\xC3\xA7\xC3\xA5\xC3\xA6\xC3\xB1", true},
                                           FoldCase{"Utf8SigmaPhi", "\xCE\xA3\xCE\xA6", "\xCF\x83\xCF\x86", true},
                                           FoldCase{"Cp437AcuteE", "\x90LAN", "\x82lan", true},
                                           FoldCase{"Cp437AllPairs", "\x80\x9A\x90\x8E\x8F\x92\x99\xA5\xE4\xE8",
                                                    "\x87\x81\x82\x84\x86\x91\x94\xA4\xE5\xED", true},
                                           FoldCase{"DeleteCharacter",
                                                    "A\x7F"
                                                    "B",
                                                    "a\x7F"
                                                    "b",
                                                    true},
                                           // letters without a pair in the code page stay apart
                                           FoldCase{"Cp437AlphaAndSharpS", "\xE0", "\xE1", false},
                                           FoldCase{"Utf8CircumflexOutsideTheCodePage", "\xC3\x82", "\xC3\xA2", false},
                                           FoldCase{"AccentIsNoCase", "\xC3\xA9", "e", false},
                                           FoldCase{"BoxDrawingNotALetter", "\xC4", "\xC5", false},
                                           // a name in one spelling is not the same name in the other
                                           FoldCase{"Utf8AgainstCp437", "\xC3\x89", "\x82", false}),
                         [](const auto& info) { return info.param.label; });

TEST(Cp437, FoldTableKeepsEveryOtherByte) {
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        const unsigned char folded = cp437FoldCase(static_cast<unsigned char>(b));
        if (folded != b) ++changed;
        EXPECT_EQ(cp437FoldCase(folded), folded) << "byte " << b;  // folding twice changes nothing more
    }
    // One byte of a pair folds to the other, which stays as it is, so a pair counts once: 26 ASCII
    // letters and the ten pairs of Cp437AllPairs. A table that swapped the two cases would give
    // 72.
    EXPECT_EQ(changed, 26 + 10);
}

}  // namespace
}  // namespace morvanta
