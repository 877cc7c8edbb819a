// SPDX-License-Identifier: MIT
// The desktop launcher and the texts written out at every start: a file that already holds
// exactly what would be written stays as it is (no replace, no sync), any other is replaced.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <QFile>

#include "platform/TextLines.h"
#include "platform/qt/DesktopShortcut.h"
#include "platform/qt/Resources.h"
#include "resources/EmbeddedTexts.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// The inode tells whether the same file still stands at the name, and the mode holds its
// permission bits without the file type.
struct FileId {
    ino_t inode = 0;
    mode_t mode = 0;
};

// Uses lstat so that a link at the name would be looked at itself, not its target. The mask drops
// the type bits: a regular file's 0100755 becomes 0755.
FileId idOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_ino, static_cast<mode_t>(st.st_mode & 07777)};
}

std::string resourceBytes(const char* name) {
    QFile file(QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

class UnchangedFiles : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the ":/" texts are registered before QFile
    // opens one.
    static void SetUpTestSuite() { InitEmbeddedTexts(); }
    void SetUp() override {
        // The value is copied because setenv may invalidate the pointer getenv returned.
        oldHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", wf.root().c_str(), 1);  // the launcher goes to its Desktop
    }
    void TearDown() override { ::setenv("HOME", oldHome_.c_str(), 1); }

    // The file name must match the title makeLauncher passes, and Desktop lies under the HOME set
    // above.
    std::filesystem::path launcher() const { return wf / "Desktop" / "Velmoor MORVANTA.desktop"; }
    void makeLauncher() { MakeDesktopShortcut(wf / "Exec" / "Morvanta.EXE", "Velmoor MORVANTA"); }

    test::TempWorkingFolder wf;
    std::string oldHome_;
};

TEST_F(UnchangedFiles, LauncherReplacedOnlyWhenItDiffers) {
    makeLauncher();
    const std::string made = readFileBytes(launcher());
    const FileId first = idOf(launcher());
    EXPECT_EQ(first.mode, 0755u);

    makeLauncher();
    EXPECT_EQ(idOf(launcher()).inode, first.inode) << "an identical launcher was replaced";

    // Lost its executable bits: put right.
    ASSERT_EQ(::chmod(launcher().c_str(), 0644), 0);
    // The bytes still match here, so comparing contents alone would leave the launcher at 0644.
    makeLauncher();
    EXPECT_EQ(idOf(launcher()).mode, 0755u);

    // Same size, other bytes: replaced.
    std::string edited = made;
    // Changes one byte and keeps the length; the choice between x and y ensures a real difference.
    edited[edited.size() - 2] = edited[edited.size() - 2] == 'x' ? 'y' : 'x';
    replaceFileBytes(launcher(), edited);
    // With the mode at 0755, only the bytes can cause the replacement.
    ASSERT_EQ(::chmod(launcher().c_str(), 0755), 0);
    makeLauncher();
    EXPECT_EQ(readFileBytes(launcher()), made);
}

TEST_F(UnchangedFiles, TextReplacedOnlyWhenItDiffers) {
    const std::string text = resourceBytes(":/A");
    // Stops here if the resource came back empty, since resourceBytes only records a failed open
    // and goes on.
    ASSERT_GT(text.size(), 10u);
    const auto help = wf / "Help" / "A-Report.HLP";

    ResourceToFile("A", help);
    EXPECT_EQ(readFileBytes(help), text);
    const FileId first = idOf(help);
    ResourceToFile("A", help);
    EXPECT_EQ(idOf(help).inode, first.inode) << "an identical text was replaced";

    std::string sameSize = text;
    // Flipping one bit always changes the byte, as 0x41 becomes 0x61, while the size stays equal.
    sameSize[text.size() / 2] ^= 0x20;
    // The shorter and longer texts share a full prefix with the right one, so comparing only the
    // common part would miss them.
    for (const std::string& stale : {sameSize, text.substr(0, text.size() - 1), text + "x", std::string()}) {
        wf.write("Help/A-Report.HLP", stale);
        ResourceToFile("A", help);
        EXPECT_EQ(readFileBytes(help), text) << "stale text of " << stale.size() << " bytes";
    }
    // The iterator also lists dot files, so a hidden temporary would be counted.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(wf / "Help")) ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace morvanta
