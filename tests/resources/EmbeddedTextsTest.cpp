// SPDX-License-Identifier: MIT
// The help texts and the sample schedule as the program reads them from its resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "catalogue/TrackGroups.h"
#include "intake/ReportFiles.h"
#include "schedule/ScheduleTable.h"
#include "tests/support/EmbeddedText.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

std::string embedded(const char* name) { return test::embeddedText(name); }

// Lines split at CR LF; the text must end with one.
std::vector<std::string> crlfLines(const std::string& text) {
    // ADD_FAILURE marks the test failed but lets the helper go on and return its lines; an ASSERT
    // would need a void function. An empty text passes here without a mark, so a test that needs
    // content must check the size or line count itself.
    if (!text.empty() && !text.ends_with("\r\n")) ADD_FAILURE() << "text does not end in CR LF";
    return test::crlfLines(text);
}

std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// The text as one run of words: line ends and indentation become single spaces, so phrases are
// found whatever the wrapping.
std::string flattened(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A space is written only after a word, so leading blanks vanish and a run such as CR LF
        // plus four spaces counts once. A phrase to be found must therefore have single spaces.
        const bool space = c == ' ' || c == '\r' || c == '\n';
        if (!space)
            out.push_back(c);
        else if (!out.empty() && out.back() != ' ')
            out.push_back(' ');
    }
    return out;
}

bool hasByte(const std::string& text, unsigned char byte) {
    return text.find(static_cast<char>(byte)) != std::string::npos;
}

const std::string kGraphStart = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
const std::string kGraphEnd =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";

// The length test must come first: column 63 exists only in a line of 64 characters or more.
bool isPerformanceLine(const std::string& line) {
    return line.size() >= 64 && line[41] == '\xB3' && line[63] == '\xB3';
}

TEST(EmbeddedTexts, XIsTheATextByteForByte) {
    const std::string a = embedded("A");
    // Without this, two empty texts would compare equal and pass.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(embedded("X"), a);
}

// One guide and what it must hold. The resource also names the test instance, so it must be unique
// and made of letters, digits or underscores. An empty list asks nothing, as its loop runs zero
// times.
struct HelpCase {
    const char* resource;
    const char* title;
    std::vector<std::string> headingLines;  ///< lines that read exactly so, apart from indentation
    std::vector<std::string> phrases;       ///< what the text must tell somewhere
};

class HelpText : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpText, IsCodePage437TextWithCrLfLinesForTheViewer) {
    const std::string text = embedded(GetParam().resource);
    // The next line subtracts 2 from an unsigned size; for a shorter text that would wrap round
    // and substr would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto lines = crlfLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_LE(line.size(), 80u) << "line " << i + 1;
        for (const char c : line) {
            // Where char is signed, a line-drawing byte such as 0xC4 is negative and would fail
            // the test against 0x20, though it is allowed. Going through unsigned char keeps 0x80
            // to 0xFF valid.
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "control byte " << int(b) << " in line " << i + 1;
        }
    }
}

TEST_P(HelpText, OpensWithABlankLineAndTheIndentedTitle) {
    const auto lines = crlfLines(embedded(GetParam().resource));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], std::string("    ") + GetParam().title);
}

TEST_P(HelpText, CarriesItsHeadingsAndContent) {
    const std::string text = embedded(GetParam().resource);
    const auto lines = crlfLines(text);
    // A heading must fill its whole line, so the same words inside running text do not count.
    // Phrases are looked for in the flattened text instead, because a line break may fall between
    // their words.
    for (const auto& heading : GetParam().headingLines)
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return trimmed(l) == heading;
        })) << heading;
    const std::string words = flattened(text);
    for (const auto& phrase : GetParam().phrases) EXPECT_NE(words.find(phrase), std::string::npos) << phrase;
}

TEST_P(HelpText, EndsWithAFourLineNoticeInADoubleLineBox) {
    const auto lines = crlfLines(embedded(GetParam().resource));
    // The box is the last six lines: a border, four notice lines and a border. With fewer lines,
    // end() - 6 would point before the start.
    ASSERT_GE(lines.size(), 6u);
    const std::vector<std::string> box(lines.end() - 6, lines.end());
    const std::size_t left = box[0].find('\xC9');
    ASSERT_NE(left, std::string::npos);
    // The width runs from the left corner to the end of the line, so a trailing space after the
    // right corner makes the border comparison fail. With the corner at index 10 of a 60-character
    // line the width is 50, and 48 bars must lie between the corners.
    const std::size_t width = box[0].size() - left;
    ASSERT_GT(width, 2u);
    EXPECT_EQ(box[0].substr(left), "\xC9" + std::string(width - 2, '\xCD') + "\xBB");
    EXPECT_EQ(box[5].substr(left), "\xC8" + std::string(width - 2, '\xCD') + "\xBC");
    std::string notice;
    for (std::size_t i = 1; i <= 4; ++i) {
        // Equal length puts the right bar of each line under the corner above it, and makes the
        // indexing by left valid.
        ASSERT_EQ(box[i].size(), left + width) << "notice line " << i;
        EXPECT_EQ(box[i].substr(0, left), std::string(left, ' '));
        EXPECT_EQ(box[i][left], '\xBA');
        EXPECT_EQ(box[i].back(), '\xBA');
        EXPECT_FALSE(trimmed(box[i].substr(left + 1, width - 2)).empty()) << "notice line " << i << " is empty";
        notice += box[i];
    }
    EXPECT_NE(notice.find("Velmoor Data"), std::string::npos);
}

TEST_P(HelpText, DrawsWithSingleAndDoubleLines) {
    const std::string text = embedded(GetParam().resource);
    EXPECT_TRUE(hasByte(text, 0xC4) && (hasByte(text, 0xB3) || hasByte(text, 0xDA))) << "no single-line drawing";
    EXPECT_TRUE(hasByte(text, 0xCD) && hasByte(text, 0xBA)) << "no double-line drawing";
}

INSTANTIATE_TEST_SUITE_P(
    Guides, HelpText,
    ::testing::Values(
        HelpCase{"A",
                 "A-Report.HLP",
                 {"INCREMENTAL EFFORT (pace figures)", "TOTAL EFFORT (final speed figures)", "IMPORTANT SYMBOLS"},
                 {"EARLY", "MIDDLE", "LATE", "last five races", "oldest at", "newest at",
                  "the same day at the same track", "the last two, of the last three and of the last four races"}},
        HelpCase{"E",
                 "E-Report.HLP",
                 {},
                 {"+ female, ^ male", "indented by age", "TE", "last two trainers", "+ faster, - slower",
                  "T turf, i or t", "* taken off the turf", "first, middle and final third", "beaten", "reserved field",
                  "layoff", "top two thirds", "expected", "similar conditions", "caution"}},
        HelpCase{"B", "E-Report.HLP", {}, {}}),
    [](const auto& info) { return std::string(info.param.resource); });

TEST(EmbeddedTexts, TheLegendNamesEachOfTheSixMarks) {
    const auto lines = crlfLines(embedded("A"));
    const auto heading = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return trimmed(l) == "IMPORTANT SYMBOLS"; });
    ASSERT_NE(heading, lines.end());
    const struct {
        char mark;
        const char* meaning;
    } legend[] = {{'.', "sloppy or muddy"}, {'-', "turf"},        {'~', "change of distance"},
                  {'/', "90 days or more"}, {'*', "best number"}, {'+', "second best number"}};
    for (const auto& entry : legend) {
        // The search begins at the heading, so marks used earlier in the guide cannot be taken for
        // the legend.
        const auto line = std::find_if(heading, lines.end(), [&](const std::string& l) {
            const std::string t = trimmed(l);
            // A legend line is the mark, three spaces and at least one more character, as in "*
            // best number". The size test comes first because compare from position 1 would throw
            // on an empty string.
            return t.size() > 4 && t[0] == entry.mark && t.compare(1, 3, "   ") == 0;
        });
        ASSERT_NE(line, lines.end()) << "no legend line for " << entry.mark;
        EXPECT_NE(line->find(entry.meaning), std::string::npos) << *line;
    }
}

// The graphs of the performance guides read as the performance limit reads a report: every
// graph closed by its end line, with performance lines inside it only.
void expectWellFormedGraphs(const std::vector<std::string>& lines, int expectedGraphs) {
    // inGraph carries the state from line to line: a start line sets it, an end line clears it,
    // and performance lines are allowed only between. A misplaced line is reported and the scan
    // goes on, so one run can show more than the first mistake.
    bool inGraph = false;
    int graphs = 0, inside = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find(kGraphStart) != std::string::npos) {
            EXPECT_FALSE(inGraph) << "graph opened twice at line " << i + 1;
            inGraph = true;
            inside = 0;
            ++graphs;
        } else if (line.find(kGraphEnd) != std::string::npos) {
            EXPECT_TRUE(inGraph) << "end line outside a graph at line " << i + 1;
            EXPECT_GT(inside, 0) << "empty graph closed at line " << i + 1;
            inGraph = false;
        } else if (isPerformanceLine(line)) {
            EXPECT_TRUE(inGraph) << "performance line outside a graph at line " << i + 1;
            EXPECT_EQ(line.size(), 80u);
            ++inside;
        }
    }
    EXPECT_FALSE(inGraph);
    EXPECT_EQ(graphs, expectedGraphs);
}

TEST(EmbeddedTexts, PerformanceGuidesDrawGraphsAsTheReportsDo) {
    expectWellFormedGraphs(crlfLines(embedded("E")), 4);  // the annotated horse and the example's three
    expectWellFormedGraphs(crlfLines(embedded("B")), 3);
}

TEST(EmbeddedTexts, TheEGuideNotesEveryCalloutOfItsDiagram) {
    const auto lines = crlfLines(embedded("E"));
    // This holds the whole guide with a line end after each line, so that a note can be found by
    // the line end, four spaces and callout that begin it. If (5) stood in its note alone, its
    // first position would lie 5 characters after the note's start and the comparison below would
    // fail.
    std::string diagram;
    for (const auto& l : lines) diagram += l + "\n";
    for (int n = 1; n <= 17; ++n) {
        const std::string callout = "(" + std::to_string(n) + ")";
        // The closing bracket and the space keep (1) from matching the note of (11).
        const auto note = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return trimmed(l).rfind(callout + " ", 0) == 0; });
        EXPECT_NE(note, lines.end()) << "no note " << callout;
        // The callout also stands in the diagram, before the notes.
        EXPECT_LT(diagram.find(callout), diagram.find("\n    " + callout + " ")) << callout;
    }
}

TEST(EmbeddedTexts, TheBGuideIsTheUnannotatedExampleOfTheEGuide) {
    const auto e = crlfLines(embedded("E"));
    const auto b = crlfLines(embedded("B"));
    // Three lines before the example and six of notice after it make nine; a tenth leaves at least
    // one line to compare.
    ASSERT_GT(b.size(), 9u);
    // Between its title and its notice, B holds the example alone, and E closes with the same.
    const std::vector<std::string> example(b.begin() + 3, b.end() - 6);
    ASSERT_FALSE(example.empty());
    const auto at = std::search(e.begin(), e.end(), example.begin(), example.end());
    ASSERT_NE(at, e.end());
    // What follows the example in E must be exactly B's last six lines, so both guides carry the
    // same notice and E adds nothing between example and notice.
    EXPECT_EQ(std::vector<std::string>(at + static_cast<std::ptrdiff_t>(example.size()), e.end()),
              std::vector<std::string>(b.end() - 6, b.end()));
    EXPECT_EQ(std::vector<std::string>(b.end() - 7, b.end() - 6), std::vector<std::string>{""});
    // The text "(1" catches callout (1) and also (10) to (17).
    for (const auto& line : example) EXPECT_EQ(line.find("(1"), std::string::npos) << "annotated: " << line;
}

// ---------------------------------------------------------------------------------------------
// The sample schedule.

int minutesOf(const std::string& postTime) {
    // 12:35 gives 12 * 60 + 35 = 755 and 1:05 gives 13 * 60 + 5 = 785, so the times still rise
    // where the printed hour falls from 12 to 1.
    const auto colon = postTime.find(':');
    const int hour = std::stoi(postTime.substr(0, colon));
    // Afternoon and evening racing: 12:xx is noon, 1:00 to 11:59 the hours after it.
    return (hour == 12 ? 12 : hour + 12) * 60 + std::stoi(postTime.substr(colon + 1));
}

TEST(SampleSchedule, IsSeventyTwoLinesOfFortyCharacters) {
    const std::string z = embedded("Z");
    // 72 lines of 40 characters plus CR LF: 72 * 42 = 3024.
    EXPECT_EQ(z.size(), 3024u);
    const auto lines = crlfLines(z);
    ASSERT_EQ(lines.size(), 72u);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 40u) << "line " << i + 1;
}

TEST(SampleSchedule, FollowsTheScheduleColumnsInPostTimeOrder) {
    test::TempWorkingFolder wf;
    wf.write("SimoDump.LST", embedded("Z"));
    const ScheduleTable table = LoadScheduleTable(wf.folder());
    ASSERT_EQ(table.size(), 72u);

    const std::string allGroups = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    int lastTime = 0;
    std::map<std::string, int> lastRace;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string& line = table[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
        // Fatal, because the fixed columns below reach to the last of the 40 characters.
        ASSERT_EQ(line.size(), 40u);
        EXPECT_EQ(line.substr(0, 8), std::string(8, ' '));
        const std::string post = trimmed(line.substr(8, 5));
        // With 4 or 5 characters, 5 - post.size() cannot wrap round and post.size() - 3 is a valid
        // index.
        ASSERT_TRUE(post.size() == 4 || post.size() == 5);
        EXPECT_EQ(line.substr(8, 5), std::string(5 - post.size(), ' ') + post) << "post time right-aligned";
        EXPECT_EQ(post[post.size() - 3], ':');
        EXPECT_TRUE(std::all_of(post.begin(), post.end(), [](char c) { return c == ':' || std::isdigit(uint8_t(c)); }));
        EXPECT_EQ(line.substr(13, 3), " - ");
        const std::string race = trimmed(line.substr(16, 2));
        ASSERT_FALSE(race.empty());
        EXPECT_TRUE(std::all_of(race.begin(), race.end(), [](char c) { return std::isdigit(uint8_t(c)); }));
        EXPECT_EQ(line[18], ' ');
        const std::string track = line.substr(19, 3);
        EXPECT_TRUE(IsTrackFollowed(track, allGroups)) << "track " << track << " is in no group";
        EXPECT_EQ(line.substr(22, 4), "  - ");
        const std::string distance = line.substr(26, 4);
        EXPECT_EQ(distance[2], '.');
        EXPECT_TRUE(std::isdigit(uint8_t(distance[1])) && std::isdigit(uint8_t(distance[3])));
        EXPECT_TRUE(distance[0] == ' ' || std::isdigit(uint8_t(distance[0])));
        EXPECT_EQ(line[30], 'f');
        EXPECT_EQ(line[31], ' ');
        EXPECT_TRUE(line[32] == 'T' || line[32] == ' ');
        EXPECT_EQ(line.substr(33), std::string(7, ' '));

        const int time = minutesOf(post);
        // Equal times are allowed; only a step back fails.
        EXPECT_GE(time, lastTime) << "out of post-time order";
        lastTime = time;
        // Each track's races come in their order, numbered from 1.
        EXPECT_EQ(std::stoi(race), ++lastRace[track]) << track;
    }
    EXPECT_GE(lastRace.size(), 9u) << "the sample day's tracks and others";
}

}  // namespace
}  // namespace morvanta
