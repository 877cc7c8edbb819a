// SPDX-License-Identifier: MIT
// The text-line rules every file of the system is read and written by.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Checks how text is cut into lines, how lines are written, and what is left on disk when a write
// stays unfinished. One table of cases runs through both the in-memory splitter and the file
// reader, so the two must agree. The writer tests lean on scope: a TextWriter or NewFile that
// leaves its block without commit() has to undo its work, so the inner braces are part of the
// check.
struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class TextLineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLineRules, FileAndMemoryReadAlike) {
    const auto& c = GetParam();
    EXPECT_EQ(splitTextLines(c.text), c.lines);
    test::TempWorkingFolder wf;
    wf.write("t.txt", c.text);
    EXPECT_EQ(readTextLines(wf / "t.txt"), c.lines);
}

// A CR inside a line is dropped and breaks nothing, so a, CR, b gives ab. Byte 0x1A ends the text:
// the line begun before it still counts, but right after a line end it adds no empty line. Those
// literals are split after \x1A because the b or c that follows would be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(Rules, TextLineRules,
                         ::testing::Values(LineCase{"Empty", "", {}},
                                           LineCase{"LfAndCrLf", "a\nb\r\nc\r\n", {"a", "b", "c"}},
                                           LineCase{"LoneCrDropped", "a\rb\r\n", {"ab"}},
                                           LineCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                                           LineCase{"EmptyLinesKept", "\r\n\r\nx\r\n", {"", "", "x"}},
                                           LineCase{"CtrlZEndsText",
                                                    std::string("a\r\nb\x1A"
                                                                "c\r\nd\r\n"),
                                                    {"a", "b"}},
                                           LineCase{"CtrlZAfterLineEnd",
                                                    std::string("a\r\n\x1A"
                                                                "b\r\n"),
                                                    {"a"}},
                                           LineCase{"HighBytesAndControlsKept",
                                                    std::string("\x0C@A1\x02\xB3\xC4\r\n"),
                                                    {"\x0C@A1\x02\xB3\xC4"}}),
                         [](const auto& info) { return info.param.name; });

TEST(TextWriter, EveryLineEndsInCrLf) {
    test::TempWorkingFolder wf;
    TextWriter out(wf / "o.txt", TextWriter::Mode::Create);
    out.writeLine("a");
    out.writeLine("");
    // The empty line becomes a bare CR LF and the long one stays whole, so the file holds 3 + 2 +
    // 100002 bytes.
    out.writeLine(std::string(100000, 'x'));
    out.commit();
    EXPECT_EQ(wf.read("o.txt"), "a\r\n\r\n" + std::string(100000, 'x') + "\r\n");
}

TEST(TextWriter, ReplaceKeepsOldFileUntilCommit) {
    test::TempWorkingFolder wf;
    wf.write("keep.txt", "old\r\n");
    {
        TextWriter out(wf / "keep.txt", TextWriter::Mode::Replace);
        out.writeLine("new");
        EXPECT_EQ(wf.read("keep.txt"), "old\r\n");
        // destroyed without commit: the old text stays, no temporary file is left
    }
    EXPECT_EQ(wf.read("keep.txt"), "old\r\n");
    // A temporary file left behind would make this 6, hidden or not, since the iterator skips only
    // the dot and dot-dot entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf.root()), {}), 5);  // 4 folders + keep.txt
    replaceTextFile(wf / "keep.txt", {"new"});
    EXPECT_EQ(wf.read("keep.txt"), "new\r\n");
}

// The temporary file of a replace is hidden, lies in the target's folder and has a new name
// each time, so nobody can plant something at it beforehand.
TEST(NewFile, ReplaceWritesUnderAnUnpredictableHiddenName) {
    test::TempWorkingFolder wf;
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        NewFile file(wf / "keep.txt", NewFile::Mode::Replace);
        // Looked up while file is still open and unfinished. Three rounds must give three names; a
        // fixed name would leave just one in the set.
        for (const auto& e : std::filesystem::directory_iterator(wf.root()))
            if (e.path().filename().string().front() == '.') names.insert(e.path().filename().string());
    }
    EXPECT_EQ(names.size(), 3u);
    for (const auto& n : names) EXPECT_EQ(n.rfind(".keep.txt.", 0), 0u) << n;
    EXPECT_FALSE(wf.exists("keep.txt"));
}

// What a replace killed half-way leaves is recognised by its name and removed; nothing else is.
TEST(NewFile, AbandonedTemporariesAreRemovedAndNothingElse) {
    test::TempWorkingFolder wf;
    // Near misses of a temporary's name: no middle part, a middle part in capitals, no dots at
    // all, and three letters instead of eight. The entry made below has eight small letters but is
    // a folder, so it must stay too.
    const std::vector<std::string> keep = {".hidden", ".Morvanta.TXT.partial", ".X.ABCDEFGH.partial", "A01Aqu",
                                           ".X.abc.partial"};
    for (const auto& name : keep) wf.write(name, "keep");
    std::filesystem::create_directory(wf / ".D.abcdefgh.partial");
    {
        // Unfinished, as a copy killed now would leave it.
        NewFile file(wf / "Morvanta.TXT", NewFile::Mode::Replace);
        // The one removed is the temporary of the NewFile still open here, so its destructor
        // afterwards has to cope with the file being gone.
        EXPECT_EQ(RemoveAbandonedTemporaries(wf.root()), 1u);
    }
    for (const auto& e : std::filesystem::directory_iterator(wf.root())) {
        const std::string name = e.path().filename().string();
        if (name == "Data" || name == "Exec" || name == "Help" || name == "Archive" || name == ".D.abcdefgh.partial")
            continue;
        EXPECT_NE(std::find(keep.begin(), keep.end(), name), keep.end()) << name << " was left";
    }
    for (const auto& name : keep) EXPECT_TRUE(wf.exists(name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(wf / ".D.abcdefgh.partial"));
}

// Create makes the file at its own name, replacing an old one; unfinished, it is removed.
TEST(NewFile, CreateReplacesAnOldEntryAndRemovesAnUnfinishedFile) {
    test::TempWorkingFolder wf;
    wf.write("Morvanta.PRN", "old");
    {
        // Unlike Replace, Create does not keep the old text: after this block neither old nor new
        // is there.
        TextWriter out(wf / "Morvanta.PRN", TextWriter::Mode::Create);
        out.write("new");
    }
    EXPECT_FALSE(wf.exists("Morvanta.PRN"));
    TextWriter out(wf / "Morvanta.PRN", TextWriter::Mode::Create);
    out.write("new");
    out.commit();
    EXPECT_EQ(wf.read("Morvanta.PRN"), "new");
}

TEST(TextWriter, FailuresNameOperationFileAndReason) {
    test::TempWorkingFolder wf;
    try {
        // The constructor itself must throw, as the folder Missing does not exist; the reason is
        // the system's text for ENOENT.
        TextWriter out(wf / "Missing" / "x.txt", TextWriter::Mode::Create);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.operation(), "create");
        EXPECT_NE(e.file().find("Missing/x.txt"), std::string::npos);
        EXPECT_EQ(e.reason(), "No such file or directory");
        EXPECT_NE(std::string(e.what()).find("x.txt"), std::string::npos);
    }
    EXPECT_THROW(TextReader(wf / "nothing.txt"), IoError);
}

}  // namespace
}  // namespace morvanta
