// SPDX-License-Identifier: MIT
// Cutting the report text into report files and shadow copies, and joining them back at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "intake/ReportFiles.h"
#include "platform/SafeFiles.h"
#include "platform/IoError.h"
#include "platform/WorkingFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using test::crlf;

// Cuts a day's report text into files and joins it back, comparing every byte and the folder
// listing on the way. SplitReportText writes each report twice, under a file name and a shadow
// name, and returns a list of these names. RejoinReportFiles needs that list to rebuild
// Morvanta.TXT, after which the files are gone. The Split fixture wraps both calls around a fresh
// working folder, and the parameterised fixtures derive from it to cover marker lines, colliding
// names, missing files and failures. A separate test feeds the same text to ReportTextCutter in
// pieces and expects the same files.
std::string marker(std::string_view name, std::string_view rest = " Report") {
    return "\x0C@" + std::string(name) + std::string(rest);
}

// One report: its marker line and a body line that tells it apart.
std::string reportText(std::string_view name, std::string_view body) { return crlf({marker(name), body}); }

class Split : public ::testing::Test {
protected:
    // The schedule file is one of the names listingWith() takes for granted, so every test needs
    // it in place.
    Split() { wf.write("SimoDump.LST", crlf({"schedule line"})); }

    ReportNameList split() { return SplitReportText(wf.folder()); }
    void rejoin(const ReportNameList& reports) { RejoinReportFiles(wf.folder(), reports); }

    // The names in the working folder, sorted.
    std::vector<std::string> listing() const {
        // Folders are listed too, but not what they contain. Duplicates cannot occur, so a
        // comparison with listingWith() is exact: one stray or missing file fails it.
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(wf.root())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Adds what the folder holds when no report is split. Called with {} it therefore states that
    // no report file or shadow is left.
    std::vector<std::string> listingWith(std::vector<std::string> extra) const {
        extra.insert(extra.end(), {"Archive", "Data", "Exec", "Help", "Morvanta.TXT", "SimoDump.LST"});
        std::sort(extra.begin(), extra.end());
        return extra;
    }

    test::TempWorkingFolder wf;
};

TEST_F(Split, CutAndJoinGiveBackTheTextFromTheFirstMarker) {
    // A line of 100000 characters has to come through whole, so no fixed line length may be
    // assumed when cutting.
    const std::string longLine(100000, 'x');
    // The expected form of the first report: every line ends in CR LF, even where the input has LF
    // alone, and the lone CR inside a line is dropped, which turns "lone\rCR" into "loneCR".
    const std::string a = crlf({marker("A12Tam", "  Rating A"), "line a1", "line a2", "with loneCR"});
    const std::string e = crlf({"\x02@E12GPx Performances", longLine, "last line"});
    // Holds everything the cut should drop or normalise: text before the first marker, mixed line
    // ends, a lone CR, and text behind a Ctrl-Z, which ends the day. The literal is broken after
    // \x1A because the 'a' of "after" would otherwise be read as a further hex digit.
    wf.write("Morvanta.TXT", "Before the first report\r\n" + marker("A12Tam", "  Rating A") +
                                 "\r\nline a1\nline a2\r\nwith lone\rCR\r\n\x02@E12GPx Performances\r\n" + longLine +
                                 "\nlast line\x1A"
                                 "after the end\r\n");
    const ReportNameList reports = split();

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].name, "A12Tam");
    EXPECT_EQ(reports[0].file, "A12Tam");
    // The shadow name has '~' in place of the third character: A12Tam becomes A1~Tam.
    EXPECT_EQ(reports[0].shadow, "A1~Tam");
    EXPECT_EQ(reports[1].name, "E12GPx");
    EXPECT_EQ(reports[1].shadow, "E1~GPx");
    EXPECT_EQ(reports[1].trackCode(), "GPx");
    EXPECT_EQ(wf.read("A12Tam"), a);
    EXPECT_EQ(wf.read("A1~Tam"), a);
    EXPECT_EQ(wf.read("E12GPx"), e);
    EXPECT_EQ(wf.read("E1~GPx"), e);

    rejoin(reports);
    // The round trip gives back the normalised reports, not the original bytes: the opening line
    // and the text after Ctrl-Z are gone for good.
    EXPECT_EQ(wf.read("Morvanta.TXT"), a + e);
    EXPECT_EQ(listing(), listingWith({}));
}

// A day's text of random lines: markers of a few names (so that names collide), lines with
// lone CRs, graphs of performance lines for the limit, and now and then a Ctrl-Z.
std::string randomDayText(unsigned seed) {
    // The standard fixes the output of mt19937, and taking remainders avoids the distributions,
    // whose results vary between libraries. A seed therefore gives the same text everywhere.
    std::mt19937 random(seed);
    // E01Aqu and E01aqu collide when case is ignored, and .hidden is refused as a report name, so
    // its line stays in the report before it.
    const std::vector<std::string> names = {"E01Aqu", "E01aqu", "A01Tam", "B02Bel", "E02Tam", "X01Aqu", ".hidden"};
    const std::string performance = std::string(40, 'p') + "\xB3" + std::string(21, 'q') + "\xB3 tail";
    const std::vector<std::string> kinds = {
        "plain line",
        "lone\rCR inside",
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4 graph",
        performance,
        "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
        "",
    };
    std::string text = "before the first marker\r\n";
    for (int line = 0; line < 3000; ++line) {
        // About 4 lines in 100 are markers, some 120 in 3000, and about 1 in 100 ends in LF alone.
        const unsigned pick = random() % 100;
        if (pick < 4)
            text += marker(names[random() % names.size()]) + "\r\n";
        else if (pick < 5)
            text += "ends in LF only\n";
        else
            text += kinds[random() % kinds.size()] + "\r\n";
    }
    // With an odd seed the day ends 1000 bytes early, possibly in the middle of a line. With an
    // even seed it runs to the unfinished last line, so both kinds of ending are covered.
    if (seed % 2) text.insert(text.size() - 1000, "\x1A");
    return text + "last line without its end";
}

// The start-up cuts the text as the decode hands it on, in pieces: whatever the pieces, the
// files and names are those SplitReportText makes of the same text read from Morvanta.TXT.
TEST(CutAsItComes, MakesTheFilesOfTheSplit) {
    // Gives names that start with E01 a limit of 2 and leaves the others without one, so limited
    // and unlimited reports occur in the same text.
    const SplitLimit limit = [](std::string_view name) -> std::optional<int> {
        if (name.starts_with("E01")) return 2;
        return std::nullopt;
    };
    // Leaves out Morvanta.TXT because only the folder that was split from a file has one; the
    // pieces go straight to the cutter.
    const auto files = [](const test::TempWorkingFolder& wf) {
        std::map<std::string, std::string> bytes;
        for (const auto& e : std::filesystem::directory_iterator(wf.root()))
            if (e.is_regular_file() && e.path().filename() != "Morvanta.TXT")
                bytes[e.path().filename()] = wf.read(e.path().filename().string());
        return bytes;
    };
    for (const unsigned seed : {1u, 2u, 3u}) {
        const std::string text = randomDayText(seed);
        test::TempWorkingFolder read, cut;
        read.write("Morvanta.TXT", text);
        const ReportNameList split = SplitReportText(read.folder(), limit);
        // Keeps the comparison from passing on two empty results.
        ASSERT_GT(split.size(), 10u);
        // Pieces of one byte part every CR from its LF and every control byte from its '@'. 97
        // does not divide 4096, so those cuts drift across the lines, and the last size hands over
        // the text in one go.
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{97}, std::size_t{4096}, text.size()}) {
            // The folder is used again for each piece size, and files from the round before could
            // hide one that the cutter failed to write.
            for (const auto& e : std::filesystem::directory_iterator(cut.root()))
                if (e.is_regular_file()) std::filesystem::remove(e.path());
            ReportTextCutter cutter(cut.folder(), NewFile::kOwnPermissions, limit);
            // substr() shortens the last piece by itself, and `at` stays below the size, so it
            // cannot throw.
            for (std::size_t at = 0; at < text.size(); at += pieceSize)
                cutter.add(std::string_view(text).substr(at, pieceSize));
            // Has to follow the last piece: the list of names comes from here, and the text may
            // stop in a line that has no end yet.
            const ReportNameList reports = cutter.finish();
            ASSERT_EQ(reports.size(), split.size()) << seed << " " << pieceSize;
            for (std::size_t i = 0; i < reports.size(); ++i) {
                EXPECT_EQ(reports[i].name, split[i].name);
                EXPECT_EQ(reports[i].file, split[i].file);
                EXPECT_EQ(reports[i].shadow, split[i].shadow);
            }
            EXPECT_EQ(files(cut), files(read)) << seed << " " << pieceSize;
        }
    }
}

TEST_F(Split, TextWithoutMarkersGivesNoReports) {
    // Each half of a marker alone: an '@' with no control byte before it, and a control byte with
    // no '@' after it.
    wf.write("Morvanta.TXT", crlf({"@A12Tam without a control byte", "\x0C", "plain"}));
    EXPECT_TRUE(split().empty());
    EXPECT_EQ(listing(), listingWith({}));
}

struct MarkerCase {
    const char* name;
    std::string line;
    const char* report;  // the report the line starts, nullptr when it is an ordinary line
};

class MarkerLines : public Split, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerLines, StartAReportOrBelongToTheOneBefore) {
    const auto& c = GetParam();
    // The report in front gives a refused marker line something to belong to, and the tail shows
    // which report the following lines go to.
    const std::string text = reportText("B12Aqu", "first") + c.line + "\r\n" + "tail\r\n";
    wf.write("Morvanta.TXT", text);
    const ReportNameList reports = split();

    // Nothing is written anywhere but the two files of each report, and the text stays.
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
    // A name such as ../evil would put its file here, beside the working folder, where listing()
    // does not look.
    std::vector<std::string> parent;
    for (const auto& e : std::filesystem::directory_iterator(wf.root().parent_path()))
        parent.push_back(e.path().filename());
    EXPECT_EQ(parent, std::vector<std::string>{"Morvanta"});
    if (c.report) {
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].name, c.report);
        // The report keeps its marker line from the first character, including what stands before
        // the '@'.
        EXPECT_EQ(wf.read(reports[1].file), c.line + "\r\ntail\r\n");
        EXPECT_EQ(listing(), listingWith({"B12Aqu", "B1~Aqu", reports[1].file, reports[1].shadow}));
    } else {
        ASSERT_EQ(reports.size(), 1u);
        // A refused name loses no text: the line and its tail stay in the report before it.
        EXPECT_EQ(wf.read("B12Aqu"), reportText("B12Aqu", "first") + c.line + "\r\ntail\r\n");
        EXPECT_EQ(listing(), listingWith({"B12Aqu", "B1~Aqu"}));
    }
}

// The name runs from the first '@' to the next space or control byte, and the control byte before
// the '@' need not touch it: "x \x02 y @A12Tam" starts A12Tam. Names the system uses are refused
// in any case, as morvanta.prn and EXEC show.
INSTANTIATE_TEST_SUITE_P(
    Names, MarkerLines,
    ::testing::Values(
        MarkerCase{"NameCutAtSpace", "\x0C@E12GPx more text", "E12GPx"},
        MarkerCase{"ControlByteAnywhere", "x \x02 y @A12Tam", "A12Tam"},
        MarkerCase{"NameCutAtControlByte", "\x0C@A12Tam\x01rest", "A12Tam"},
        MarkerCase{"HighBytesBelongToTheName", "\x0C@A12\xB3Tam z", "A12\xB3Tam"},
        MarkerCase{"OnlyTheFirstAtCounts", "\x0C@A12Tam x@B12Bel", "A12Tam"},
        MarkerCase{"AtWithoutControlByte", "@A12Tam report", nullptr},
        MarkerCase{"ControlByteWithoutAt", "\x0C page break", nullptr}, MarkerCase{"AtLast", "\x0C@", nullptr},
        MarkerCase{"AtThenSpace", "\x0C@ A12Tam", nullptr},
        MarkerCase{"AtThenControlByte",
                   "\x0C@\x02"
                   "A12Tam",
                   nullptr},
        // Names that would leave the folder, hide, or take one of the system's own files.
        MarkerCase{"ParentFolder", "\x0C@../evil", nullptr}, MarkerCase{"Slash", "\x0C@A12/Tam", nullptr},
        MarkerCase{"Backslash", "\x0C@A12\\Tam", nullptr}, MarkerCase{"Dot", "\x0C@.", nullptr},
        MarkerCase{"DotDot", "\x0C@..", nullptr}, MarkerCase{"Hidden", "\x0C@.A12Tam", nullptr},
        MarkerCase{"ReportText", "\x0C@Morvanta.TXT", nullptr}, MarkerCase{"PrintFile", "\x0C@morvanta.prn", nullptr},
        MarkerCase{"PclFile", "\x0C@MORVANTA.PCL", nullptr}, MarkerCase{"ScratchFile", "\x0C@Morvanta.tmp", nullptr},
        MarkerCase{"ScheduleFile", "\x0C@simodump.LST", nullptr},
        MarkerCase{"SubscriberFile", "\x0C@Morvanta.SUB", nullptr}, MarkerCase{"DataFolder", "\x0C@Data", nullptr},
        MarkerCase{"ExecFolder", "\x0C@EXEC", nullptr}, MarkerCase{"HelpFolder", "\x0C@help", nullptr},
        MarkerCase{"ArchiveFolder", "\x0C@Archive", nullptr}),
    [](const auto& info) { return info.param.name; });

// Every report keeps files of its own, and the round trip gives back every report.
struct SharedNamesCase {
    const char* name;
    std::vector<std::string> reports;
};

class NoSharedFiles : public Split, public ::testing::WithParamInterface<SharedNamesCase> {};

TEST_P(NoSharedFiles, EveryReportComesBack) {
    const auto& names = GetParam().reports;
    std::string text;
    // The number in the body tells reports of the same name apart, so a swapped or overwritten
    // file is noticed.
    for (std::size_t i = 0; i < names.size(); ++i) text += reportText(names[i], "body " + std::to_string(i));
    wf.write("Morvanta.TXT", text);
    const ReportNameList reports = split();

    ASSERT_EQ(reports.size(), names.size());
    std::set<std::string> files;
    std::vector<std::string> expectedListing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(reports[i].name, names[i]);
        // One set holds the folded names of files and shadows alike, so insert() fails as soon as
        // any two differ only in case, even a file and the shadow of another report.
        EXPECT_TRUE(files.insert(foldName(reports[i].file)).second) << reports[i].file;
        EXPECT_TRUE(files.insert(foldName(reports[i].shadow)).second) << reports[i].shadow;
        const std::string own = reportText(names[i], "body " + std::to_string(i));
        EXPECT_EQ(wf.read(reports[i].file), own);
        EXPECT_EQ(wf.read(reports[i].shadow), own);
        expectedListing.push_back(reports[i].file);
        expectedListing.push_back(reports[i].shadow);
    }
    EXPECT_EQ(listing(), listingWith(expectedListing));

    rejoin(reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
    EXPECT_EQ(listing(), listingWith({}));
}

// E12GPx and E13GPx both want the shadow E1~GPx. In the fourth case a report bears that very name,
// and another bears E12GPx~2, which looks like a numbered name. E1 wants the shadow E1~, which is
// also a report. The last names have 303 characters, more than the 255 bytes usual Linux file
// systems allow.
INSTANTIATE_TEST_SUITE_P(
    Names, NoSharedFiles,
    ::testing::Values(SharedNamesCase{"SameNameTwice", {"A12Tam", "A12Tam"}},
                      SharedNamesCase{"SameShadow", {"E12GPx", "E13GPx"}},
                      SharedNamesCase{"DifferOnlyInCase", {"A12Tam", "a12tam", "A12TAM"}},
                      SharedNamesCase{"NameOfAnotherShadow", {"E1~GPx", "E12GPx", "E13GPx", "E12GPx~2"}},
                      SharedNamesCase{"ShortNames", {"E1", "E", "E1~"}},
                      SharedNamesCase{"LongNames", {"A12TamWithAVeryLongName", "A12TamWithAVeryLongNameToo"}},
                      SharedNamesCase{"NameLongerThanAFileName",
                                      {"E12" + std::string(300, 'n'), "E12" + std::string(300, 'n')}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Split, FileNamesOfCollidingReports) {
    wf.write("Morvanta.TXT", reportText("E12GPx", "a") + reportText("E13GPx", "b") + reportText("A12Tam", "c") +
                                 reportText("A12Tam", "d") + reportText("E1", "e") +
                                 reportText("X12TamAndARatherLongName", "f"));
    const ReportNameList reports = split();
    ASSERT_EQ(reports.size(), 6u);
    // A name already taken gets ~2, and file and shadow are numbered separately: E13GPx keeps its
    // own file name and only its shadow becomes E1~GPx~2, while the second A12Tam needs the number
    // on both.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"E12GPx", "E1~GPx"},     {"E13GPx", "E1~GPx~2"}, {"A12Tam", "A1~Tam"},
        {"A12Tam~2", "A1~Tam~2"}, {"E1", "E1~"},          {"X12TamAndARatherLongName", "X1~TamAndARatherLongName"}};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].file, expected[i].first);
        EXPECT_EQ(reports[i].shadow, expected[i].second);
    }
    // Only the text for the list is cut, to 15 of the 24 characters; the file keeps the full name.
    EXPECT_EQ(reports[5].listText(), "X12TamAndARathe");
    EXPECT_EQ(reports[5].listText().size(), 15u);
}

TEST_F(Split, ThousandsOfReportsAreAllKept) {
    std::string text;
    std::vector<std::string> names;
    for (int i = 0; i < 1500; ++i) {
        // The numbers run from 100 to 799, so 100 names come three times and 600 twice. Shadows
        // drop the middle digit, as A100Tam gives A1~0Tam, which leaves 70 basic shadow names for
        // 1500 reports.
        names.push_back("A" + std::to_string(100 + i % 700) + "Tam");  // many names twice or three times
        text += reportText(names.back(), "body " + std::to_string(i));
    }
    wf.write("Morvanta.TXT", text);
    const ReportNameList reports = split();
    ASSERT_EQ(reports.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(reports[i].name, names[i]);
    rejoin(reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
    EXPECT_EQ(listing(), listingWith({}));
}

TEST_F(Split, StaleFilesInAnyCaseAreReplaced) {
    wf.write("a12tam", "stale\r\n");
    wf.write("A1~TAM", "stale\r\n");
    wf.write("E12GPx", "stale\r\n");
    wf.write("Morvanta.TXT", reportText("A12Tam", "fresh") + reportText("E12GPx", "fresh"));
    const ReportNameList reports = split();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) {
        EXPECT_EQ(wf.read(r.file), reportText(r.name, "fresh"));
        EXPECT_EQ(wf.read(r.shadow), reportText(r.name, "fresh"));
    }
    // On a case-sensitive file system a12tam could remain beside A12Tam, so the listing has to
    // show the new spelling alone.
    EXPECT_EQ(listing(), listingWith({"A12Tam", "A1~Tam", "E12GPx", "E1~GPx"}));
}

// ---- joining back -----------------------------------------------------------------------------

struct PairCase {
    const char* name;
    std::vector<std::string> removed;                         // files gone before the rejoin
    std::vector<std::pair<const char*, const char*>> joined;  // report and body that come back
};

class RejoinPairs : public Split, public ::testing::WithParamInterface<PairCase> {};

TEST_P(RejoinPairs, JoinFromTheFileThatExists) {
    const auto& c = GetParam();
    wf.write("Morvanta.TXT",
             reportText("E12GPx", "E full") + reportText("A12Tam", "A original") + reportText("B12Aqu", "B original"));
    const ReportNameList reports = split();
    // After these two writes the report file and the shadow differ, so the joined body reveals
    // which of them was read.
    wf.write("E12GPx", reportText("E12GPx", "E limited"));
    wf.write("A12Tam", reportText("A12Tam", "A edited"));
    for (const auto& name : c.removed) std::filesystem::remove(wf / name);

    rejoin(reports);
    std::string expected;
    for (const auto& [name, body] : c.joined) expected += reportText(name, body);
    EXPECT_EQ(wf.read("Morvanta.TXT"), expected);
    // The partner that was not read has to be removed as well, or it would show up here.
    EXPECT_EQ(listing(), listingWith({}));
}

// A report starting with E comes back from its shadow, which still has the full text, and the
// others from the report file, which may have been edited. The other file of the pair stands in
// when the preferred one is missing. With both gone, the report is left out and the rest is still
// joined.
INSTANTIATE_TEST_SUITE_P(
    Rejoin, RejoinPairs,
    ::testing::Values(
        PairCase{"BothFiles", {}, {{"E12GPx", "E full"}, {"A12Tam", "A edited"}, {"B12Aqu", "B original"}}},
        PairCase{"ShadowOfEMissing",
                 {"E1~GPx"},
                 {{"E12GPx", "E limited"}, {"A12Tam", "A edited"}, {"B12Aqu", "B original"}}},
        PairCase{"ReportFileOfEMissing",
                 {"E12GPx"},
                 {{"E12GPx", "E full"}, {"A12Tam", "A edited"}, {"B12Aqu", "B original"}}},
        PairCase{"ReportFileOfAMissing",
                 {"A12Tam"},
                 {{"E12GPx", "E full"}, {"A12Tam", "A original"}, {"B12Aqu", "B original"}}},
        PairCase{"BothFilesOfBMissing", {"B12Aqu", "B1~Aqu"}, {{"E12GPx", "E full"}, {"A12Tam", "A edited"}}}),
    [](const auto& info) { return info.param.name; });

enum class Failure { UnreadableReportFile, WriteFails };

class RejoinFailure : public Split, public ::testing::WithParamInterface<Failure> {};

// The join must be all or nothing: an error at the last report may not cost the old text or any
// file of the reports already read.
TEST_P(RejoinFailure, LeavesTextAndFilesAsTheyWere) {
    const std::string text = reportText("A12Tam", std::string(3000, 'a')) +
                             reportText("E12GPx", std::string(3000, 'e')) +
                             reportText("B12Aqu", std::string(3000, 'b'));
    wf.write("Morvanta.TXT", text);
    const ReportNameList reports = split();
    wf.write("A12Tam", reportText("A12Tam", "edited"));

    std::set<std::string> untouched = {"A12Tam", "A1~Tam", "E12GPx", "E1~GPx", "B12Aqu", "B1~Aqu"};
    test::ChildLimits limits;
    if (GetParam() == Failure::UnreadableReportFile) {
        // The B report's file cannot be read by the user the close runs as.
        std::filesystem::permissions(wf / "B12Aqu", std::filesystem::perms::none);
        // With no permissions left, this process may be unable to read the file either, so only
        // its presence is checked, by the listing at the end.
        untouched.erase("B12Aqu");
        limits.unprivileged = true;
        limits.chownTree = wf.root().parent_path().parent_path();
    } else {
        // The joined text would take 25 + 3019 + 3019 = 6063 bytes, so the limit is hit in the
        // third report, after two have been written.
        limits.fileSizeLimit = 5000;  // the new report text cannot be written whole
    }
    std::map<std::string, std::string> before;
    for (const auto& name : untouched) before[name] = wf.read(name);

    // Runs in a child so that the changed user and the file size limit do not affect this process,
    // which still has to read the results.
    EXPECT_EQ(test::RunInChild(limits, [&] { rejoin(reports); }), test::ChildResult::ThrewIoError);
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
    for (const auto& [name, bytes] : before) EXPECT_EQ(wf.read(name), bytes) << name;
    // Also shows that no half-written text stays behind under another name.
    EXPECT_EQ(listing(), listingWith({"A12Tam", "A1~Tam", "E12GPx", "E1~GPx", "B12Aqu", "B1~Aqu"}));
}

INSTANTIATE_TEST_SUITE_P(Rejoin, RejoinFailure, ::testing::Values(Failure::UnreadableReportFile, Failure::WriteFails),
                         [](const auto& info) {
                             return info.param == Failure::UnreadableReportFile ? "UnreadableReportFile" : "WriteFails";
                         });

TEST_F(Split, WithoutReportTextTheFilesStay) {
    wf.write("Morvanta.TXT", reportText("A12Tam", "a") + reportText("E12GPx", "e"));
    const ReportNameList reports = split();
    std::filesystem::remove(wf / "Morvanta.TXT");
    // With no text to join into, the call neither creates one nor removes the files, which now
    // hold the only copy of the reports.
    rejoin(reports);
    EXPECT_FALSE(wf.exists("Morvanta.TXT"));
    EXPECT_EQ(wf.read("A12Tam"), reportText("A12Tam", "a"));
    EXPECT_EQ(wf.read("E1~GPx"), reportText("E12GPx", "e"));
}

TEST_F(Split, SecondRejoinWithNoFilesLeftKeepsTheText) {
    const std::string text = reportText("A12Tam", "a") + reportText("E12GPx", "e");
    wf.write("Morvanta.TXT", "before\r\n" + text);
    const ReportNameList reports = split();
    rejoin(reports);
    ASSERT_EQ(wf.read("Morvanta.TXT"), text);
    // A close that failed after the join (the options could not be saved) is tried again.
    rejoin(reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
}

}  // namespace
}  // namespace morvanta
