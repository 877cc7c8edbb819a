// SPDX-License-Identifier: MIT
// Paths of the working folder, with names found without regard to case.
#include <gtest/gtest.h>

#include "platform/Cp437.h"
#include "platform/WorkingFolder.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

TEST(WorkingFolder, FromUserProfile) {
    EXPECT_EQ(WorkingFolder::fromUserProfile("/home/u").root(), "/home/u/VelmoorData/Morvanta");
    EXPECT_EQ(WorkingFolder::fromUserProfile("").root(), "/VelmoorData/Morvanta");
}

TEST(WorkingFolder, NamesMatchWithoutRegardToCase) {
    test::TempWorkingFolder wf;
    wf.write("SimoDump.LST", "x");
    wf.write("Help/A-Report.HLP", "a");
    const auto& f = wf.folder();
    EXPECT_EQ(f.path("SimoDump.Lst"), wf / "SimoDump.LST");
    EXPECT_EQ(f.path("simodump.lst"), wf / "SimoDump.LST");
    EXPECT_EQ(f.path("HELP/a-report.hlp"), wf / "Help/A-Report.HLP");
    EXPECT_TRUE(f.exists("help/A-REPORT.hlp"));
    EXPECT_FALSE(f.exists("Help"));  // a folder is no file
    // A name that matches nothing is spelled as given.
    EXPECT_EQ(f.path("Morvanta.TXT"), wf / "Morvanta.TXT");
    EXPECT_FALSE(f.exists("Morvanta.TXT"));
    const auto names = f.listNames();
    EXPECT_EQ(names.at("simodump.lst"), "SimoDump.LST");
    EXPECT_EQ(names.at("help"), "Help");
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
    ASSERT_TRUE(utf16ToCp437(cp437ToUtf16(all), back));
    EXPECT_EQ(back, all);
    std::size_t bad = 99;
    EXPECT_FALSE(utf16ToCp437(u"ab€c", back, &bad));
    EXPECT_EQ(bad, 2u);
}

}  // namespace
}  // namespace morvanta
