// SPDX-License-Identifier: MIT
// Odds re-normalisation of real report files: the worked example byte for byte, the field
// formats, where a table ends, and the refusals that leave the report as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "archive/Odds.h"
#include "platform/IoError.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// An 80-character line of a rating report: text, the two odds fields at 70-73 and 75-78, a
// frame around them.
std::string oddsLine(const std::string& first, const std::string& second, const std::string& horse = "Horse") {
    // The name starts in column 2 and is padded, or cut when longer, to column 69, so the odds
    // begin in column 70 whatever the name. Both odds arguments must be exactly four characters:
    // 69 + 4 + 1 + 4 + 2 = 80. A shorter one would move the points off columns 72 and 77 and the
    // line would no longer count as an odds line.
    std::string text = " " + horse;
    text.resize(69, ' ');
    return text + first + "\xB3" + second + "\xB3 ";
}

std::string oddsHeader(const std::string& caption = "Race 1") {
    // Caption and frame fill 69 bytes and the tail adds 11, so a header is as long as an odds
    // line. The two 0xC2 bytes stand in columns 72 and 77, where an odds line has its points; this
    // is why a header met inside a table ends it.
    std::string text = "\xDA" + caption;
    text.resize(69, '\xC4');
    return text + "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xBF";
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its CR LF too, which renormalised() relies on when it splits the result
    // again.
    for (const auto& l : lines) text += l + "\r\n";
    return text;
}

// Runs one report through RenormaliseOdds in a folder of its own and splits the rewritten file at
// CR LF, so the table cases can compare whole lists of lines.
std::vector<std::string> renormalised(const std::vector<std::string>& lines) {
    test::TempWorkingFolder wf;
    wf.write("A12GPx", join(lines));
    RenormaliseOdds(wf.folder(), "A12GPx");
    // An EXPECT, because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_FALSE(wf.exists("Morvanta.TMP"));
    std::vector<std::string> out;
    const std::string text = wf.read("A12GPx");
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // ADD_FAILURE only records the failure and goes on. Without the break, end + 2 would wrap
        // round from npos to 1 and the loop would never finish.
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF";
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Each odds value o stands for a chance of 1/(o+1), and the new odds are sum * (o+1) - 1 over the
// lines that stay. First column without the marked 6.0: 1/3 + 1/5 + 1/10 = 0.6333, which gives
// 0.9, 2.17 and 5.33. Second column: 1/4 + 1/4 + 1/6 = 0.6667, which gives 1.67, 1.67 and 3.0.
TEST(RenormaliseOdds, WorkedExampleByteForByte) {
    test::TempWorkingFolder wf;
    // Text ahead of the table has to come through byte for byte. The '@' also ends the hexadecimal
    // escape, which would swallow a following hexadecimal digit.
    const std::string before = "\x0C@A12GPx  Gulfport  race 1\r\n\r\n";
    wf.write("A12GPx", before + join({oddsHeader(), oddsLine(" 2.0", " 3.0", "First"),
                                      oddsLine(" 4.0", " 3.0", "Second"), oddsLine(" 6.0", " 8.5", "Third !"),
                                      oddsLine(" 9.0", " 5.0", "Fourth"), "\xC0\xC4\xC4\xD9", "after the table"}));
    RenormaliseOdds(wf.folder(), "A12GPx");
    EXPECT_EQ(wf.read("A12GPx"),
              before + join({oddsHeader(), oddsLine("  .9", " 1.7", "First"), oddsLine(" 2.2", " 1.7", "Second"),
                             oddsLine(" 5.3", " 3.0", "Fourth"), "\xC0\xC4\xC4\xD9", "after the table"}));
    EXPECT_FALSE(wf.exists("Morvanta.TMP"));
}

// ---- where tables start and end --------------------------------------------------------------

struct TableCase {
    // Becomes the last part of the test's name through the lambda of the instantiation, so it must
    // be unique in its suite and hold only letters, digits and underscores.
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
};

class Tables : public ::testing::TestWithParam<TableCase> {};

// One call per case, with input and output compared as lists, so a line that is lost, added or
// moved fails as surely as a wrong number.
TEST_P(Tables, Renormalised) { EXPECT_EQ(renormalised(GetParam().in), GetParam().out); }

// Two horses at 3.0 share one half: after re-normalising each stands at 1.0.
const std::string kPair = oddsLine(" 3.0", " 3.0");
// Holds for exactly two such lines in a table: the sum is 1/4 + 1/4 = 0.5 and 0.5 * 4 - 1 = 1.0. A
// lone kPair comes out as .0 and three of them as 2.0, so cases that add or drop a line need other
// expected values.
const std::string kPairDone = oddsLine(" 1.0", " 1.0");

// A line with points in columns 72 and 77 (indexes 71 and 76), so that its length alone decides
// whether it belongs to a table. The length must be at least 77, or the writes below run past the
// end.
std::string withPoints(std::size_t length) {
    std::string line(length, 'x');
    line[71] = '.';
    line[76] = '.';
    return line;
}

// The position is a column counted from 1, hence the - 1. Only that point changes, so the line
// still has 80 characters and its other point.
std::string withoutPointAt(std::size_t position) {
    std::string line = kPair;
    line[position - 1] = '0';
    return line;
}

// Inside a table a line with '!' is dropped, an 80-character line with both points is
// re-normalised, and any other line ends the table and is copied. The sums cover the lines before
// that end: in Length79EndsTheTable only one 3.0 remains, and 0.25 * 4 - 1 = 0. Negative odds
// below -1 give negative chances: in ExactHalvesRoundAwayFromZero the second column sums to 1 -
// 1/4 = 0.75, so 0.0 becomes -0.25, written -0.3, and -5.0 becomes 0.75 * -4 - 1 = -4.0.
INSTANTIATE_TEST_SUITE_P(
    Rules, Tables,
    ::testing::Values(
        TableCase{"NoTableCopiedUnchanged",
                  {"\x0C@A12GPx", kPair, "", "shout!", withPoints(80)},
                  {"\x0C@A12GPx", kPair, "", "shout!", withPoints(80)}},
        TableCase{"EndsAtTheFirstOtherLine",
                  {oddsHeader(), kPair, kPair, "end", kPair},
                  {oddsHeader(), kPairDone, kPairDone, "end", kPair}},
        TableCase{"Length79EndsTheTable",
                  {oddsHeader(), kPair, withPoints(79), kPair, kPair},
                  {oddsHeader(), oddsLine("  .0", "  .0"), withPoints(79), kPair, kPair}},
        TableCase{"Length81EndsTheTable",
                  {oddsHeader(), kPair, kPair, withPoints(81), kPair},
                  {oddsHeader(), kPairDone, kPairDone, withPoints(81), kPair}},
        TableCase{"NoPointAt72EndsTheTable",
                  {oddsHeader(), kPair, kPair, withoutPointAt(72), kPair},
                  {oddsHeader(), kPairDone, kPairDone, withoutPointAt(72), kPair}},
        TableCase{"NoPointAt77EndsTheTable",
                  {oddsHeader(), kPair, kPair, withoutPointAt(77), kPair},
                  {oddsHeader(), kPairDone, kPairDone, withoutPointAt(77), kPair}},
        TableCase{"SecondHeaderEndsAndStartsNothing",
                  {oddsHeader("A"), kPair, kPair, oddsHeader("B"), kPair, kPair},
                  {oddsHeader("A"), kPairDone, kPairDone, oddsHeader("B"), kPair, kPair}},
        TableCase{"HeaderAfterAnEndingLineStartsAgain",
                  {oddsHeader(), kPair, kPair, "", oddsHeader(), kPair, kPair},
                  {oddsHeader(), kPairDone, kPairDone, "", oddsHeader(), kPairDone, kPairDone}},
        TableCase{"MarkedOtherLineDroppedTableGoesOn",
                  {oddsHeader(), kPair, "scratched!", "note ! also dropped", kPair, "end"},
                  {oddsHeader(), kPairDone, kPairDone, "end"}},
        TableCase{"MarkedOddsLineDropped",
                  {oddsHeader(), kPair, oddsLine(" 3.0", " 3.0", "!"), kPair, "end"},
                  {oddsHeader(), kPairDone, kPairDone, "end"}},
        TableCase{"MarkOutsideTablesKept",
                  {"!", oddsHeader(), kPair, kPair, "end", "keep me!"},
                  {"!", oddsHeader(), kPairDone, kPairDone, "end", "keep me!"}},
        TableCase{"OpenTableAtEndOfFile", {oddsHeader(), kPair, kPair}, {oddsHeader(), kPairDone, kPairDone}},
        TableCase{"TableWithoutOddsLines", {oddsHeader(), "end", oddsHeader()}, {oddsHeader(), "end", oddsHeader()}},
        TableCase{"EachTableHasItsOwnSums",
                  {oddsHeader(), kPair, kPair, "", oddsHeader(), oddsLine(" 4.0", " 9.0")},
                  {oddsHeader(), kPairDone, kPairDone, "", oddsHeader(), oddsLine("  .0", "  .0")}},
        TableCase{"LongLinesCopiedWhole",
                  {std::string(300, 'L'), oddsHeader(), kPair, kPair, std::string(200, 'M')},
                  {std::string(300, 'L'), oddsHeader(), kPairDone, kPairDone, std::string(200, 'M')}},
        // the single remaining horse is certain: its odds become 0, not what they were
        TableCase{"SingleRemainingLineGetsZero",
                  {oddsHeader(), oddsLine(" 7.5", "12.0"), oddsLine(" 2.0", " 1.0", "!")},
                  {oddsHeader(), oddsLine("  .0", "  .0")}},
        TableCase{"ExactHalvesRoundAwayFromZero",
                  {oddsHeader(), oddsLine(" 0.0", " 0.0"), oddsLine(" 3.0", "-5.0")},
                  {oddsHeader(), oddsLine("  .3", "-0.3"), oddsLine(" 4.0", "-4.0")}},
        TableCase{"NegativeKeepsItsZero",
                  {oddsHeader(), oddsLine(" 1.0", " 1.0"), oddsLine("-5.0", "-5.0")},
                  {oddsHeader(), oddsLine("-0.5", "-0.5"), oddsLine("-2.0", "-2.0")}},
        TableCase{"HundredKeepsFourCharacters",
                  {oddsHeader(), oddsLine("  .0", " 0.0"), oddsLine("99.0", "99.0")},
                  {oddsHeader(), oddsLine("  .0", "  .0"), oddsLine("100.", "100.")}},
        TableCase{"FieldsWithoutLeadingDigits",
                  {oddsHeader(), oddsLine("  .5", " -.5"), oddsLine("  .5", "  .5")},
                  {oddsHeader(), oddsLine(" 1.0", "  .3"), oddsLine(" 1.0", " 3.0")}}),
    [](const auto& info) { return info.param.name; });

TEST(RenormaliseOdds, MoreThanThirtyOneLinesAllRenormalised) {
    // forty horses at 19.0 take twice the whole chance: each comes out at 39.0
    std::vector<std::string> in = {oddsHeader()}, out = {oddsHeader()};
    // The number in the name makes each line different, so a line that is repeated, skipped or out
    // of order shows in the comparison.
    for (int i = 0; i < 40; ++i) {
        in.push_back(oddsLine("19.0", "19.0", "Horse " + std::to_string(i)));
        out.push_back(oddsLine("39.0", "39.0", "Horse " + std::to_string(i)));
    }
    in.push_back("end");
    out.push_back("end");
    EXPECT_EQ(renormalised(in), out);
}

// The stored name and the requested one differ only in case. The result must be under the stored
// name, with no second file under the requested one, and a leftover temporary file must neither
// stop the run nor survive it.
TEST(RenormaliseOdds, ReportFoundWithoutRegardToCaseAndRewrittenInPlace) {
    test::TempWorkingFolder wf;
    wf.write("a12gpx", join({oddsHeader(), kPair, kPair}));
    wf.write("Morvanta.tmp", "left over from an earlier run\r\n");
    RenormaliseOdds(wf.folder(), "A12GPx");
    EXPECT_EQ(wf.read("a12gpx"), join({oddsHeader(), kPairDone, kPairDone}));
    EXPECT_FALSE(wf.exists("A12GPx"));
    EXPECT_FALSE(wf.exists("Morvanta.tmp"));
    EXPECT_FALSE(wf.exists("Morvanta.TMP"));
}

// ---- refusals --------------------------------------------------------------------------------

struct BadCase {
    const char* name;
    std::string first, second;
    // The whole text of what(). Its line number counts from 1 over the entire file, not within the
    // table.
    const char* message;
};

class BadFields : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFields, RefusedWithTheReportUnchanged) {
    const auto& c = GetParam();
    test::TempWorkingFolder wf;
    // The bad line is the sixth: page line, blank, header, kPair, the dropped scratch line, then
    // this one. A good odds line and a dropped line come before it, so the refusal arrives when
    // part of the table has already been read, and the file must still be unchanged.
    const std::string text =
        join({"\x0C@A12GPx", "", oddsHeader(), kPair, "a scratch!", oddsLine(c.first, c.second), kPair});
    wf.write("A12GPx", text);
    // A try block instead of EXPECT_THROW, because the message is compared as well. Without the
    // ADD_FAILURE a call that throws nothing would pass unnoticed until the file is compared.
    try {
        RenormaliseOdds(wf.folder(), "A12GPx");
        ADD_FAILURE() << "no OddsError";
    } catch (const OddsError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(wf.read("A12GPx"), text);
    EXPECT_FALSE(wf.exists("Morvanta.TMP"));
}

// The first four fields cannot be read as numbers. MinusOne can be read, as the FieldParse cases
// show, but its chance would be 1/(-1+1), a division by zero, so it has a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadFields,
    ::testing::Values(BadCase{"Letter", " x.5", " 3.0", "Line 6: the odds field \" x.5\" is not a number."},
                      BadCase{"SecondColumn", " 3.0", " 4.x", "Line 6: the odds field \" 4.x\" is not a number."},
                      BadCase{"BlankInside", "4 .5", " 3.0", "Line 6: the odds field \"4 .5\" is not a number."},
                      BadCase{"AllBlank", "  . ", " 3.0", "Line 6: the odds field \"  . \" is not a number."},
                      BadCase{"MinusOne", "-1.0", " 3.0",
                              "Line 6: the odds field \"-1.0\" is -1.0, which gives no chance to re-normalise."}),
    [](const auto& info) { return info.param.name; });

TEST(RenormaliseOdds, MissingReportThrows) {
    test::TempWorkingFolder wf;
    EXPECT_THROW(RenormaliseOdds(wf.folder(), "A12GPx"), IoError);
    EXPECT_FALSE(wf.exists("Morvanta.TMP"));
}

// Here the report and the temporary file would be the same file, since names are matched without
// regard to case. The call has to refuse before it writes anything, or the report would be lost.
TEST(RenormaliseOdds, ReportNamedLikeTheTemporaryFileIsNotDestroyed) {
    test::TempWorkingFolder wf;
    wf.write("morvanta.tmp", join({oddsHeader(), kPair}));
    EXPECT_THROW(RenormaliseOdds(wf.folder(), "Morvanta.TMP"), IoError);
    EXPECT_EQ(wf.read("morvanta.tmp"), join({oddsHeader(), kPair}));
}

// ---- fields ----------------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    double value;
    const char* field;
};

class FieldFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FieldFormat, FourCharacters) { EXPECT_EQ(FormatOddsField(GetParam().value), GetParam().field); }

// One decimal, halves away from zero, padded on the left to four characters and cut after the
// fourth: 1234.5 gives "1234" and -12.34 gives "-12.". The zero before the point goes only for
// values that are not negative, and a result of -0.0 is written as .0. Rounding must allow for
// binary fractions: 2.05 - 1.0 is slightly less than 1.05, yet it has to give 1.1.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldFormat,
    ::testing::Values(FormatCase{"BelowOneLosesItsZero", 0.9, "  .9"}, FormatCase{"Half", 0.5, "  .5"},
                      FormatCase{"QuarterRoundsUp", 0.25, "  .3"}, FormatCase{"ThirtyFiveHundredths", 0.35, "  .4"},
                      FormatCase{"FifteenHundredths", 0.15, "  .2"},
                      FormatCase{"NegativeQuarterAwayFromZero", -0.25, "-0.3"},
                      FormatCase{"OneAndFiveHundredths", 1.05, " 1.1"},
                      FormatCase{"ComputedHalfJustBelow", 2.05 - 1.0, " 1.1"},
                      FormatCase{"NegativeKeepsItsZero", -0.3, "-0.3"}, FormatCase{"Ordinary", 5.3333, " 5.3"},
                      FormatCase{"TwoDigits", 12.0, "12.0"}, FormatCase{"RoundsToTen", 9.96, "10.0"},
                      FormatCase{"HundredCut", 100.0, "100."}, FormatCase{"RoundsToHundred", 99.95, "100."},
                      FormatCase{"ThousandsCut", 1234.5, "1234"}, FormatCase{"NegativeTwoDigitsCut", -12.34, "-12."},
                      FormatCase{"Zero", 0.0, "  .0"}, FormatCase{"TinyNegativeIsZero", -1e-16, "  .0"},
                      FormatCase{"SmallNegativeIsZero", -0.04, "  .0"}, FormatCase{"SmallNegative", -0.05, "-0.1"},
                      FormatCase{"Huge", 1e300, "1000"}),
    [](const auto& info) { return info.param.name; });

struct ParseCase {
    const char* name;
    const char* field;
    // Empty when the field must be refused; a refusal is thus distinct from a field that reads as
    // 0.
    std::optional<double> value;
};

class FieldParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FieldParse, Value) {
    const auto got = ParseOddsField(GetParam().field);
    // An ASSERT, so that the test stops on a mismatch; past this line both optionals are set or
    // both are empty, which makes the dereference of the expected value below valid.
    ASSERT_EQ(got.has_value(), GetParam().value.has_value());
    if (got) {
        EXPECT_DOUBLE_EQ(*got, *GetParam().value);
    }
}

// A field has exactly four characters with the point third and a digit fourth. Blanks may only
// lead, and a minus must touch the digit or point after it: " -.3" is read, "- .5" is refused.
// Digits before the point may be absent or start with a zero.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldParse,
    ::testing::Values(ParseCase{"LeadingBlank", " 4.5", 4.5}, ParseCase{"TwoDigits", "12.0", 12.0},
                      ParseCase{"NoDigitBeforePoint", "  .5", 0.5}, ParseCase{"Negative", "-0.3", -0.3},
                      ParseCase{"MinusWithoutDigits", " -.3", -0.3}, ParseCase{"MinusOne", "-1.0", -1.0},
                      ParseCase{"LeadingZero", "00.7", 0.7}, ParseCase{"Zero", " 0.0", 0.0},
                      ParseCase{"Letter", " x.5", std::nullopt}, ParseCase{"BlankAfterDigit", "4 .5", std::nullopt},
                      ParseCase{"NoTenth", " 4. ", std::nullopt}, ParseCase{"TwoMinus", "--.5", std::nullopt},
                      ParseCase{"MinusAfterDigit", "0-.5", std::nullopt}, ParseCase{"Plus", "+4.5", std::nullopt},
                      ParseCase{"Comma", " 4,5", std::nullopt}, ParseCase{"Blanks", "    ", std::nullopt},
                      ParseCase{"PointElsewhere", "1.23", std::nullopt}, ParseCase{"TooShort", "4.5", std::nullopt},
                      ParseCase{"MinusBlank", "- .5", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morvanta
