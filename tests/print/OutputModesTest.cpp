// SPDX-License-Identifier: MIT
// The output modes: names as the mode label shows them, layout letters, and the flags word.
#include <gtest/gtest.h>

#include "print/OutputModes.h"

namespace morvanta {
namespace {

TEST(OutputModes, NamesAreFiveSpacesAndTheNamePaddedTo29) {
    const char* names[] = {"WIN Portrait 9pt",  "WIN  *reserved*", "WIN Portrait 7pt", "WIN Landscape 7pt",
                           "PCL Portrait 10pt", "PCL  *reserved*", "PCL Portrait 6pt", "PCL Landscape 6pt"};
    for (int mode = 0; mode < 8; ++mode) {
        // "WIN Portrait 9pt" has 16 characters: with the five spaces before it the name ends at
        // 21, and 8 spaces fill the text up to 29.
        const std::string& text = OutputModeNames[static_cast<std::size_t>(mode)];
        EXPECT_EQ(text.size(), 29u);
        EXPECT_EQ(text.substr(0, 5), "     ");
        const std::string name = names[mode];
        EXPECT_EQ(text.substr(5, name.size()), name);
        // npos means that only spaces follow the name.
        EXPECT_EQ(text.find_first_not_of(' ', 5 + name.size()), std::string::npos);
    }
}

TEST(OutputModes, LettersAndBackEnds) {
    // The four letters repeat, so a letter alone does not tell the back end: modes 1 and 5 both
    // give I, and only IsPclMode separates them.
    const std::string letters = "JIHGJIHG";
    for (int mode = 0; mode < 8; ++mode) {
        EXPECT_EQ(LayoutLetter(mode), letters[static_cast<std::size_t>(mode)]);
        EXPECT_EQ(IsPclMode(mode), mode >= 4);
        // The spinner runs against the mode numbers: mode 0 is at position 7, mode 7 at position
        // 0.
        EXPECT_EQ(SpinnerPosition(mode), 7 - mode);
    }
}

TEST(OutputModes, FlagsWord) {
    // 13 is 8 + 5: the low three bits hold the mode, 8 is the legal flag and 16 the duplex flag.
    const OutputState thirteen = OutputStateFromFlags(13);
    EXPECT_EQ(thirteen.mode, 5);
    EXPECT_TRUE(thirteen.legal);
    EXPECT_FALSE(thirteen.duplex);
    EXPECT_EQ(FlagsWord(5, true, false), 13);
    EXPECT_EQ(FlagsWord(7, true, true), 0x1F);
    EXPECT_EQ(FlagsWord(2, false, true), 0x12);
    // These 32 values are all that five bits can hold, so the two functions are shown to be exact
    // inverses over the used range.
    for (std::uint16_t flags = 0; flags < 32; ++flags) {
        const OutputState s = OutputStateFromFlags(flags);
        EXPECT_EQ(FlagsWord(s.mode, s.legal, s.duplex), flags);
    }
    // Bits above the duplex flag carry nothing.
    EXPECT_EQ(OutputStateFromFlags(0xFFE3).mode, 3);
    // 0xFFE3 ends in the five bits 00011, which is mode 3 with both flags clear, although every
    // higher bit is set.
    EXPECT_FALSE(OutputStateFromFlags(0xFFE3).legal);
}

}  // namespace
}  // namespace morvanta
