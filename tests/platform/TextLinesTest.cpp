// SPDX-License-Identifier: MIT
// The text-line rules every file of the system is read and written by.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What a replace killed half-way leaves is recognised by its name and its mark and removed;
// nothing else is, not even a file of the user's named exactly like one.
TEST(NewFile, AbandonedTemporariesAreRemovedAndNothingElse) {
    test::TempWorkingFolder wf;
    const std::vector<std::string> keep = {
        ".hidden",        ".Morvanta.TXT.partial",          ".X.ABCDEFGH.partial", "A01Aqu",
        ".X.abc.partial", ".Morvanta.TXT.abcd1234.partial", ".A.k3j4h5g6.partial"};
    for (const auto& name : keep) wf.write(name, "keep");
    std::filesystem::create_directory(wf / ".D.abcdefgh.partial");
    {
        // Unfinished, as a copy killed now would leave it.
        NewFile file(wf / "Morvanta.TXT", NewFile::Mode::Replace);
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

// A replace puts its file at the target as an entry: a folder put at the name while the file
// was written stays, refused, and nothing of the new file is left beside it.
TEST(NewFile, ReplaceRefusesAFolderPutAtTheNameMeanwhile) {
    test::TempWorkingFolder wf;
    wf.write("r.txt", "old");
    {
        NewFile file(wf / "r.txt", NewFile::Mode::Replace);
        file.write("new", 3);
        std::filesystem::remove(wf / "r.txt");
        std::filesystem::create_directory(wf / "r.txt");
        try {
            file.commit();
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(e.reason(), "a folder stands at that name");
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(wf / "r.txt"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf.root()), {}), 5);  // 4 folders + r.txt
}

// Whoever may write the folder can put an entry of their own at the hidden name while the file
// is written, by a library that opens it by name. Written through descriptorPath(), the data
// still reaches the program's own file, nothing blocks, and the commit refuses to move the
// stranger's entry to the target.
class SwappedTemporary : public ::testing::TestWithParam<const char*> {};

TEST_P(SwappedTemporary, NeitherReceivesTheDataNorBecomesTheTarget) {
    const std::string kind = GetParam();
    test::TempWorkingFolder wf;
    wf.write("outside.txt", "kept");
    std::filesystem::path hidden;
    {
        NewFile file(wf / "export.pdf", NewFile::Mode::Replace, NewFile::Durable::No, 0666);
        for (const auto& e : std::filesystem::directory_iterator(wf.root()))
            if (e.path().filename().string().rfind(".export.pdf.", 0) == 0) hidden = e.path();
        ASSERT_FALSE(hidden.empty());
        std::filesystem::remove(hidden);
        if (kind == "link") std::filesystem::create_symlink(wf / "outside.txt", hidden);
        if (kind == "pipe") ASSERT_EQ(::mkfifo(hidden.c_str(), 0644), 0);
        if (kind == "file") wf.write(hidden.filename().string(), "theirs");

        ::alarm(30);  // an open that blocks on the pipe fails the test rather than hanging it
        const int fd = ::open(file.descriptorPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ::alarm(0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "document", 8), 8);
        struct stat written {};
        ASSERT_EQ(::fstat(fd, &written), 0);
        EXPECT_EQ(written.st_size, 8) << "the write did not reach the program's own file";
        ::close(fd);
        try {
            file.commit();
            ADD_FAILURE() << "the swapped entry was taken";
        } catch (const IoError& e) {
            EXPECT_EQ(e.reason(), "the file being written was replaced by another entry");
        }
    }
    EXPECT_EQ(wf.read("outside.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(wf / "export.pdf")));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(hidden))) << "the stranger's entry went";
    if (kind == "file") EXPECT_EQ(wf.read(hidden.filename().string()), "theirs");
}

INSTANTIATE_TEST_SUITE_P(Entries, SwappedTemporary, ::testing::Values("link", "pipe", "file"),
                         [](const auto& info) { return std::string(info.param); });

// A new file gets the permissions asked for less the umask, as open() gives them; set
// afterwards, they hold exactly.
struct PermissionCase {
    const char* name;
    NewFile::Mode mode;
    unsigned asked;
    int set;  // -1: none
    mode_t umask;
    unsigned expected;
};

class NewFilePermissions : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(NewFilePermissions, AreThoseAskedForLessTheUmask) {
    const PermissionCase& c = GetParam();
    test::TempWorkingFolder wf;
    const mode_t before = ::umask(c.umask);
    {
        NewFile file(wf / "f", c.mode, NewFile::Durable::No, c.asked);
        if (c.set >= 0) file.setPermissions(static_cast<unsigned>(c.set));
        file.commit();
    }
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat((wf / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewFilePermissions,
    ::testing::Values(
        PermissionCase{"OwnFileReplaced", NewFile::Mode::Replace, NewFile::kOwnPermissions, -1, 022, 0644},
        PermissionCase{"OwnFileCreated", NewFile::Mode::Create, NewFile::kOwnPermissions, -1, 022, 0644},
        PermissionCase{"OwnFilePrivateUmask", NewFile::Mode::Replace, NewFile::kOwnPermissions, -1, 077, 0600},
        PermissionCase{"UsersFileGroupUmask", NewFile::Mode::Replace, 0666, -1, 002, 0664},
        PermissionCase{"UsersFilePrivateUmask", NewFile::Mode::Replace, 0666, -1, 077, 0600},
        PermissionCase{"SetExactly", NewFile::Mode::Replace, NewFile::kOwnPermissions, 0755, 077, 0755}),
    [](const auto& info) { return std::string(info.param.name); });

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
