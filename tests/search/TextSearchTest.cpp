// SPDX-License-Identifier: MIT
// Finding a text line by line, the find bar's steps, and the line text every search reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "platform/TextLines.h"
#include "search/TextSearch.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Checks the text search from the bytes of a file up to the steps of the find bar. Tables of cases
// give a text, a needle and the places where it must be found, and a randomised test compares the
// same search with a simple loop. A scan is built over text whose lines end in LF, and each find
// adds its matches to the caller's vector and returns the total. The step tests work on a
// hand-made list of matches, and the last group checks that file bytes become the LF form the
// scans expect.
struct FindCase {
    // Used as the test's name by the lambda below, so it must be unique in the table and made of
    // plain letters and digits.
    const char* label;
    std::string text;  ///< in line form
    std::string needle;
    bool matchCase;
    // Both count from zero, and columns are bytes.
    std::vector<std::pair<std::size_t, std::size_t>> at;  ///< line, column of each match
};

class Finding : public ::testing::TestWithParam<FindCase> {};

TEST_P(Finding, MatchesLineAndColumn) {
    const FindCase& c = GetParam();
    TextScan scan(c.text);
    std::vector<TextMatch> matches;
    // The returned total must agree with the table as well as the stored matches, which are
    // compared further down.
    EXPECT_EQ(scan.find(Needle(c.needle, c.matchCase), matches), c.at.size());
    std::vector<std::pair<std::size_t, std::size_t>> at;
    for (const TextMatch& m : matches) {
        at.emplace_back(m.line, m.column);
        // The piece cut from the line is as long as the needle only if the whole match lies within
        // that line.
        EXPECT_EQ(scan.lineAt(m.offset).substr(m.column, c.needle.size()).size(), c.needle.size());
    }
    EXPECT_EQ(at, c.at);
}

// NoOverlap: in five letters the pair matches at 0 and 2, and the fifth is left over.
// BoxDrawingIsNoLetter: the try at column 0 fails on its second byte, and the search must resume
// at column 1, not 2. EveryByteValue passes explicit lengths because its strings contain a zero
// byte, which would otherwise end them. The Ctrl-Z text is split into two literals because a hex
// escape would also take in the b that follows.
INSTANTIATE_TEST_SUITE_P(
    Texts, Finding,
    ::testing::Values(
        FindCase{"AsciiInEitherCase",
                 "  4  +Silver Tide\nSILVER tide\nsilvertide\n",
                 "silver tide",
                 false,
                 {{0, 6}, {1, 0}}},
        FindCase{"CaseMustMatch", "Silver Tide\nSILVER TIDE\n", "Silver Tide", true, {{0, 0}}},
        FindCase{"CodePageLetterPairs", "\x90lan\n\x82LAN\n\x99z \x94Z\n", "\x82lan", false, {{0, 0}, {1, 0}}},
        FindCase{"SigmaAndPhi", "\xE4\xE8\n", "\xE5\xED", false, {{0, 0}}},
        FindCase{"LettersWithoutPairStayApart", "\x83\n\x85\n", "\x85", false, {{1, 0}}},
        FindCase{"BoxDrawingIsNoLetter", "\xC4\xC4\xC2\n", "\xC4\xC2", false, {{0, 1}}},
        FindCase{"NoOverlap", "aaaaa\n", "aa", false, {{0, 0}, {0, 2}}},
        FindCase{"NeverAcrossLines", "Silver\nTide\n", "rT", false, {}},
        FindCase{"LastLineAndLastByte", "x\n\nend Tide\n", "tide", false, {{2, 4}}},
        FindCase{"EmptyFindsNothing", "text\n", "", false, {}},
        FindCase{"LineEndFindsNothing", "a\nb\n", "a\nb", false, {}},
        FindCase{"CtrlZFindsNothing",
                 "a\x1A"
                 "b\n",
                 "\x1A",
                 false,
                 {}},
        FindCase{"LongerThanTheText", "ab\n", "abcdef", false, {}},
        FindCase{
            "EveryByteValue", std::string("\x01\x7F\xFF\x00z\n", 6), std::string("\xFF\x00Z", 3), false, {{0, 2}}}),
    [](const auto& info) { return info.param.label; });

// Whole words, case folded as ever: the rule of the finds across kept days, for the find bar
// and the search of every report alike.
struct WordCase {
    // Also the test's name, with the same limits as in the table above.
    const char* label;
    std::string text;  ///< in line form
    std::string needle;
    std::vector<std::pair<std::size_t, std::size_t>> at;  ///< line, column of each match
};

class WholeWordFinding : public ::testing::TestWithParam<WordCase> {};

TEST_P(WholeWordFinding, KeepsOnlyMatchesStandingAsWords) {
    const WordCase& c = GetParam();
    TextScan scan(c.text);
    std::vector<TextMatch> matches;
    // The third argument asks for whole words; the second leaves case folded.
    EXPECT_EQ(scan.find(Needle(c.needle, false, true), matches), c.at.size());
    std::vector<std::pair<std::size_t, std::size_t>> at;
    for (const TextMatch& m : matches) at.emplace_back(m.line, m.column);
    EXPECT_EQ(at, c.at);
    // Every match of the whole word is a match of the text too.
    std::vector<TextMatch> plain;
    // The same needle without the word rule gives the larger set. std::includes needs both lists
    // sorted by offset, which holds because matches come from left to right.
    scan.find(Needle(c.needle), plain);
    EXPECT_TRUE(std::includes(plain.begin(), plain.end(), matches.begin(), matches.end(),
                              [](const TextMatch& a, const TextMatch& b) { return a.offset < b.offset; }));
}

// InsideALongerWordRefused: letters and digits beside the name refuse it, but an underscore does
// not, so column 30 counts as well as 36. Cp437LetterBeforeRefuses: bytes 81 and E1 are letters,
// while B3 is a line-drawing character, so only column 13 is left.
// EndsNeedNothingWhereTheNeedleHasNoLetter: a needle that begins and ends with brackets may touch
// letters, hence the match at column 1. ARefusedMatchLeavesTheNextFree: nothing in the run of
// three stands alone, and the pair at column 4 is still found.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeWordFinding,
    ::testing::Values(
        WordCase{"AtLineStartAndEnd", "Tide rises\nhigh TIDE\ntide\n", "tide", {{0, 0}, {1, 5}, {2, 0}}},
        WordCase{"BesidePunctuation", "(Tide), tide-mark; 'tide'.\n", "tide", {{0, 1}, {0, 8}, {0, 20}}},
        WordCase{"InsideALongerWordRefused", "Tidewater riptide tides 4tide tide_ tide\n", "tide", {{0, 30}, {0, 36}}},
        WordCase{"DigitsAreWordBytes", "Race 10  Race 100  Race 210\n", "10", {{0, 5}}},
        WordCase{"Cp437LettersAreWordBytes",
                 "caf\x82 caf\x82s \x90"
                 "caf\x82 CAF\x90\n",
                 "caf\x82",
                 {{0, 0}, {0, 17}}},
        WordCase{"Cp437LetterBeforeRefuses", "\x81tide \xE1tide \xB3tide\xB3\n", "tide", {{0, 13}}},
        WordCase{"ManyWords", "Silver Tide  Silver Tides  silver tide\n", "silver tide", {{0, 0}, {0, 27}}},
        WordCase{"EndsNeedNothingWhereTheNeedleHasNoLetter", "a(3)b (3)\n", "(3)", {{0, 1}, {0, 6}}},
        WordCase{"ARefusedMatchLeavesTheNextFree", "aaa aa\n", "aa", {{0, 4}}},
        WordCase{"LinesAreApart", "tide\ntide\n", "tide", {{0, 0}, {1, 0}}}),
    [](const auto& info) { return info.param.label; });

TEST(Finding, KeepsAtMostTheLimitAndCountsTheRest) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "Race 1 Race 2\n";
    TextScan scan(text);
    std::vector<TextMatch> matches;
    EXPECT_EQ(scan.find(Needle("race"), matches, 7), 200u);
    ASSERT_EQ(matches.size(), 7u);
    EXPECT_EQ(matches[6].line, 3u);
    EXPECT_EQ(matches[6].column, 0u);
}

TEST(Finding, OneFoldServesEveryNeedleAndAReset) {
    std::string first = "Okafor rides Amber Echo\n";
    TextScan scan(first);
    std::vector<TextMatch> matches;
    scan.find(Needle("OKAFOR"), matches);
    // The vector is not cleared in between: find appends, so this match lands at index 1.
    scan.find(Needle("amber echo"), matches);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[1].column, 13u);
    const std::string second = "no\nAMBER ECHO\n";
    scan.reset(second);
    // Needed because reset changes only the scan; the old matches would stay in the vector.
    matches.clear();
    scan.find(Needle("amber echo"), matches);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], (TextMatch{1, 0, 3}));
}

TEST(Finding, StopsWhenAsked) {
    std::string text(1 << 20, 'a');
    text.push_back('\n');
    TextScan scan(text);
    std::vector<TextMatch> matches;
    // Set before the search begins. The check asks only for fewer than the 1,048,576 possible
    // matches, since some may be found before the flag is looked at.
    const std::atomic<bool> stop{true};
    EXPECT_LT(scan.find(Needle("a"), matches, SIZE_MAX, &stop), text.size() - 1);
}

// Any bytes, as text and as search text: the matches are those a plain byte-by-byte comparison
// of the folded bytes finds, taken from the left without overlap, never across a line end.
TEST(Finding, AgreesWithAPlainSearchOnAnyBytes) {
    // A fixed seed makes every run produce the same texts, so a failing round number can be
    // reproduced.
    std::uint64_t state = 42;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return static_cast<unsigned>(state >> 33);
    };
    // Few distinct bytes, so that matches are frequent; letters of both cases and their pairs.
    const std::string alphabet = std::string("aAbB\x82\x90\xE4\xE5\xC4 \x7F\xFF", 12) + std::string(1, '\0') + "\n";
    // The plain loop uses the same fold table as the code page defines for the program, so this
    // test checks the matching, not the table.
    const unsigned char* fold = cp437FoldTable();
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const std::size_t size = next() % 200;
        for (std::size_t i = 0; i < size; ++i) text.push_back(alphabet[next() % alphabet.size()]);
        text.push_back('\n');
        std::string needle;
        const std::size_t length = 1 + next() % 4;
        // The line end is the last byte of the alphabet, and the reduced range leaves it out. A
        // needle with a line end would match in the plain loop but never in the scan.
        for (std::size_t i = 0; i < length; ++i) needle.push_back(alphabet[next() % (alphabet.size() - 1)]);
        const bool matchCase = next() % 2 == 0;

        std::vector<std::size_t> expected;
        auto same = [&](char a, char b) {
            const auto x = static_cast<unsigned char>(a), y = static_cast<unsigned char>(b);
            return matchCase ? x == y : fold[x] == fold[y];
        };
        // Needs no check for line ends, as the needle holds none. The text always has at least its
        // final LF, but it may be shorter than the needle, and then the loop does not run.
        for (std::size_t at = 0; at + needle.size() <= text.size();) {
            bool match = true;
            for (std::size_t k = 0; k < needle.size() && match; ++k) match = same(text[at + k], needle[k]);
            if (match) {
                expected.push_back(at);
                // Skipping the whole match keeps matches from overlapping; stepping by one byte
                // would find more than the scan does.
                at += needle.size();
            } else {
                ++at;
            }
        }
        TextScan scan(text);
        std::vector<TextMatch> matches;
        EXPECT_EQ(scan.find(Needle(needle, matchCase), matches), expected.size()) << round;
        std::vector<std::size_t> found;
        for (const TextMatch& m : matches) {
            found.push_back(m.offset);
            // Offset less column must give the start of a line, and the number of LFs before that
            // start must be the line number.
            const std::size_t lineStart = m.offset - m.column;
            EXPECT_TRUE(lineStart == 0 || text[lineStart - 1] == '\n');
            EXPECT_EQ(static_cast<std::size_t>(
                          std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n')),
                      m.line);
        }
        EXPECT_EQ(found, expected) << round;
    }
}

// The find bar: three matches at offsets 10, 20 and 30.
TEST(FindSteps, NextAndPreviousWrapRound) {
    // Each entry is line, column, offset; the steps from a place in the text compare offsets.
    const std::vector<TextMatch> m = {{0, 10, 10}, {1, 0, 20}, {2, 0, 30}};
    // A current of SIZE_MAX means that no match is selected, and only then does from decide the
    // result.
    auto step = [&](std::size_t current, std::size_t from, bool forward) {
        const Step s = NextMatch(m, current, from, forward);
        return std::make_pair(s.index, s.wrapped);
    };
    // From 0 alone would give match 0, so the answer 1 shows that the current match takes
    // precedence.
    EXPECT_EQ(step(0, 0, true), std::make_pair(std::size_t{1}, false));
    EXPECT_EQ(step(2, 0, true), std::make_pair(std::size_t{0}, true));
    EXPECT_EQ(step(1, 0, false), std::make_pair(std::size_t{0}, false));
    EXPECT_EQ(step(0, 0, false), std::make_pair(std::size_t{2}, true));
    // with no match current: from a place in the text, as the text is typed
    EXPECT_EQ(step(SIZE_MAX, 20, true), std::make_pair(std::size_t{1}, false));
    // Offset 31 lies past the last match at 30, so the step wraps to the first.
    EXPECT_EQ(step(SIZE_MAX, 31, true), std::make_pair(std::size_t{0}, true));
    // Going back takes a match strictly before the place: from 20 it gives the one at 10, while
    // going forward from 20 gives the one at 20 itself.
    EXPECT_EQ(step(SIZE_MAX, 20, false), std::make_pair(std::size_t{0}, false));
    EXPECT_EQ(step(SIZE_MAX, 5, false), std::make_pair(std::size_t{2}, true));
}

struct LineTextCase {
    const char* label;
    std::string bytes;
    std::string lineText;
};

class LineText : public ::testing::TestWithParam<LineTextCase> {};

// The same lines as the line reader gives, joined with LF.
TEST_P(LineText, FollowsTheLineReader) {
    test::TempWorkingFolder wf;
    wf.write("R", GetParam().bytes);
    // Filled beforehand so that a reader that appends instead of replacing fails, most visibly in
    // the Empty case.
    std::string text = "left over from the file before";
    readLineText(wf / "R", text);
    EXPECT_EQ(text, GetParam().lineText);
    std::string joined;
    // The second reader returns lines without their ends, so an LF is added to each. Both readers
    // are held to the same expected text and cannot drift apart unnoticed.
    for (const std::string& line : readTextLines(wf / "R")) joined += line + "\n";
    EXPECT_EQ(joined, GetParam().lineText);
}

// Ctrl-Z ends the text wherever it stands: after b the started line is kept and given its LF,
// while at the start of a line it adds none. OnlyACrAtTheEnd: a lone CR after the last LF still
// opens a line, which comes out empty.
INSTANTIATE_TEST_SUITE_P(Files, LineText,
                         ::testing::Values(LineTextCase{"CrLf", "a\r\nb\r\n", "a\nb\n"},
                                           LineTextCase{"LoneCrDropped", "a\rb\n", "ab\n"},
                                           LineTextCase{"LastLineWithoutEnd", "a\nlast", "a\nlast\n"},
                                           LineTextCase{"CtrlZEnds",
                                                        "a\r\nb\x1A"
                                                        "c\r\nd\r\n",
                                                        "a\nb\n"},
                                           LineTextCase{"CtrlZAtLineStart",
                                                        "a\r\n\x1A"
                                                        "b\r\n",
                                                        "a\n"},
                                           LineTextCase{"OnlyACrAtTheEnd", "a\n\r", "a\n\n"},
                                           LineTextCase{"Empty", "", ""},
                                           LineTextCase{"BlankLines", "\r\n\r\n", "\n\n"}),
                         [](const auto& info) { return info.param.label; });

TEST(LineText, LargerThanOneRead) {
    test::TempWorkingFolder wf;
    std::string bytes;
    // Makes 1,188,890 bytes. Lines grow from 8 to 12 bytes with their numbers, so line ends fall
    // at changing distances from any block boundary.
    for (int i = 0; i < 100000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    wf.write("R", bytes);
    std::string text;
    readLineText(wf / "R", text);
    EXPECT_EQ(CountLines(text), 100000u);
    // A CR left behind where two reads meet would show up here, and a line split or lost there
    // would change the count.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.ends_with("line 99999\n"));
}

}  // namespace
}  // namespace morvanta
