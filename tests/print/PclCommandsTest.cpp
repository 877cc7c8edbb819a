// SPDX-License-Identifier: MIT
// Each PCL command writer, including the forms the back end itself never uses (relative and
// row/column positions, proportional spacing, negative values).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "print/PclCommands.h"

namespace morvanta {
namespace {

// Checks the exact bytes that PclCommands writers append to a PclBuffer. A table pairs a callable
// with the bytes it must produce, and one parameterized body runs each entry on a fresh buffer
// that already holds some text. A second test sends thousands of placed lines through a single
// writer object and compares the whole buffer, which also covers growth and the joins between
// commands.
struct CommandCase {
    const char* name;
    // Takes the writer by reference, so one case can issue several commands in turn on the same
    // object.
    std::function<void(PclCommands&)> write;
    std::string bytes;
};

class PclCommandBytes : public ::testing::TestWithParam<CommandCase> {};

TEST_P(PclCommandBytes, Exact) {
    PclBuffer out;
    // Starting with text in the buffer makes a writer fail if it clears or overwrites earlier
    // bytes instead of appending.
    out.append("prefix");
    PclCommands pcl(out);
    GetParam().write(pcl);
    EXPECT_EQ(out.bytes(), "prefix" + GetParam().bytes);
}

// "\x1B" and "E" are separate literals because a hex escape swallows every hex digit after it.
// PclCursorAndText takes the column first but sends the row first, each number after a 0: (540,
// 210) becomes a0210v0540H.
INSTANTIATE_TEST_SUITE_P(
    Writers, PclCommandBytes,
    ::testing::Values(
        CommandCase{"Reset", [](PclCommands& p) { p.PclReset(); },
                    "\x1B"
                    "E"},
        CommandCase{"Duplex", [](PclCommands& p) { p.PclDuplex(1); }, "\x1B&l1S"},
        CommandCase{"PageSize", [](PclCommands& p) { p.PclPageSize(3); }, "\x1B&l3A"},
        CommandCase{"Landscape", [](PclCommands& p) { p.PclOrientation(1); }, "\x1B&l1O"},
        CommandCase{"SymbolSet", [](PclCommands& p) { p.PclSymbolSet(10); }, "\x1B(10U"},
        CommandCase{"SmallFont", [](PclCommands& p) { p.PclFont(0, 2, 0, 16.67, 8.5); }, "\x1B(s0p16.67h8.50v0s2b0T"},
        CommandCase{"LargeFont", [](PclCommands& p) { p.PclFont(0, 2, 0, 12, 10); }, "\x1B(s0p12.00h10.00v0s2b0T"},
        CommandCase{"Proportional", [](PclCommands& p) { p.PclFont(4148, -3, 1, 0, 12); }, "\x1B(s1p12.00v1s-3b4148T"},
        CommandCase{"PlacedLineAtTheCorner", [](PclCommands& p) { p.PclCursorAndText(0, 0, "z"); }, "\x1B&a00v00Hz"},
        CommandCase{"PlacedLineAbove", [](PclCommands& p) { p.PclCursorAndText(1080, -90, "u"); }, "\x1B&a090v01080Hu"},
        CommandCase{"PlacedLine", [](PclCommands& p) { p.PclCursorAndText(540, 210, "DE"); },
                    "\x1B&a0210v0540H"
                    "DE"},
        CommandCase{"PlacedLineLargeNumbers", [](PclCommands& p) { p.PclCursorAndText(100000, 99999, "x"); },
                    "\x1B&a099999v0100000Hx"},
        CommandCase{"PlacedLineNegative", [](PclCommands& p) { p.PclCursorAndText(-5, 3, "t"); }, "\x1B&a03v05Ht"},
        CommandCase{"FontsInTurn",
                    [](PclCommands& p) {
                        // Going back to the first font must send its whole command again, in
                        // order.
                        p.PclFont(0, 2, 0, 16.67, 8.5);
                        p.PclFont(0, 2, 0, 12, 10);
                        p.PclFont(0, 2, 0, 16.67, 8.5);
                    },
                    "\x1B(s0p16.67h8.50v0s2b0T\x1B(s0p12.00h10.00v0s2b0T\x1B(s0p16.67h8.50v0s2b0T"},
        CommandCase{"TextAsItStands", [](PclCommands& p) { p.PclWrite(std::string("\xB3\x00\x1B", 3)); },
                    std::string("\xB3\x00\x1B", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// Placed lines of every length a page line can have and beyond, many enough to make the buffer
// grow several times: each comes out whole, after its cursor command.
TEST(PclCommands, PlacedLinesOfEveryLength) {
    PclBuffer out;
    PclCommands pcl(out);
    std::string expected;
    for (int round = 0; round < 40; ++round)
        for (std::size_t n = 0; n <= 130; ++n) {
            std::string text;
            // Characters stay between '!' (33) and 'z' (33 + 89), so the text never holds an
            // escape. The pattern shifts with length and round: n = 2 in round 0 gives "#*", from
            // 33 + 2 and 33 + 9.
            for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('!' + (i * 7 + n + round) % 90));
            pcl.PclCursorAndText(static_cast<int>(n), round, text);
            expected += "\x1B&a0" + std::to_string(round) + "v0" + std::to_string(n) + "H" + text;
        }
    // Guards the test's own size: lengths 0 to 130 sum to 8,515, so 40 rounds give 340,600 bytes
    // of text alone, above the bound of 262,144.
    EXPECT_GT(expected.size(), std::size_t{1} << 18);
    EXPECT_EQ(out.bytes(), expected);
}

}  // namespace
}  // namespace morvanta
