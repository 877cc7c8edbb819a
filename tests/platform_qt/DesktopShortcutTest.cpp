// SPDX-License-Identifier: MIT
// The desktop launcher in a private home folder, checked by the desktop-entry validator.
#include <cstdlib>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/QtTestSupport.h"
#include "platform/TextLines.h"
#include "platform/qt/DesktopShortcut.h"

namespace morvanta {
namespace {

// Each test gets a fresh temporary folder as HOME, so the launcher that MakeDesktopShortcut writes
// lands in a Desktop folder the test can inspect and delete. The parameterized test compares the
// whole launcher with expected lines, then checks its mode and runs the validator on it. The plain
// tests cover a repeated call and a desktop that cannot be written.
class DesktopShortcut : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = test::makeTempFolder("morvanta-desk-");
        ::setenv("HOME", home_.c_str(), 1);
    }
    // HOME is pointed back at the shared test home before the folder goes, so later code in this
    // process never sees a deleted home.
    void TearDown() override {
        ::setenv("HOME", test::testHome().c_str(), 1);
        std::filesystem::remove_all(home_);
    }
    std::filesystem::path launcher() const { return home_ / "Desktop" / "Velmoor MORVANTA.desktop"; }

    std::filesystem::path home_;
};

struct TargetCase {
    const char* name;
    const char* folder;  ///< below the home folder
    // Written as it appears in the file, with quoting and escaping already applied.
    const char* exec;    ///< how that folder must stand in the Exec line
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class DesktopShortcutTarget : public DesktopShortcut, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(DesktopShortcutTarget, LauncherStartsTheTargetInItsFolder) {
    const TargetCase& c = GetParam();
    const std::filesystem::path folder = home_ / c.folder;
    MakeDesktopShortcut(folder / "Morvanta.EXE", "Velmoor MORVANTA", "morvanta");

    ASSERT_TRUE(std::filesystem::exists(launcher()));
    const std::string home = home_.string();
    std::string path = folder.string();
    std::string escapedPath;
    // Path takes one level of escaping, so a\b becomes a\\b; Exec needs a second level for its
    // quotes.
    for (const char ch : path) escapedPath += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    // The home path goes into Exec unescaped, so the temporary folder's name must hold no
    // character that needs escaping there.
    const std::vector<std::string> expected = {
        "[Desktop Entry]",       "Type=Application",
        "Name=Velmoor MORVANTA", "Exec=\"" + home + "/" + c.exec + "/Morvanta.EXE\"",
        "Path=" + escapedPath,   "Icon=morvanta",
    };
    EXPECT_EQ(readTextLines(launcher()), expected);

    struct stat st {};
    ASSERT_EQ(::stat(launcher().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    // Starts at -1 so that a status never filled in cannot pass as success.
    int status = -1;
    const std::string report = test::captureProgram({"desktop-file-validate", launcher().string()}, &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("error"), std::string::npos) << report;
}

// Exec is escaped twice: quoting turns the one backslash of a\b into two, and the string escape
// doubles those to four. A dollar sign gets one backslash, then two. A percent sign is doubled
// because a single one starts a field code.
INSTANTIATE_TEST_SUITE_P(
    Targets, DesktopShortcutTarget,
    ::testing::Values(TargetCase{"Plain", "VelmoorData/Morvanta/Exec", "VelmoorData/Morvanta/Exec"},
                      TargetCase{"Spaces", "My Reports/Exec", "My Reports/Exec"},
                      TargetCase{"ShellCharacters", "a \"b\" $c `d`", "a \\\\\"b\\\\\" \\\\$c \\\\`d\\\\`"},
                      TargetCase{"Backslash", "a\\b", "a\\\\\\\\b"}, TargetCase{"Percent", "100%", "100%%"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopShortcut, EachCallReplacesTheLauncher) {
    MakeDesktopShortcut(home_ / "first" / "Morvanta.EXE", "Velmoor MORVANTA");
    MakeDesktopShortcut(home_ / "second" / "Morvanta.EXE", "Velmoor MORVANTA");
    const std::string text = readFileBytes(launcher());
    EXPECT_EQ(text.find("first"), std::string::npos) << text;
    // The closing line break makes the match cover the whole folder path, not just a prefix of a
    // longer one.
    EXPECT_NE(text.find("Path=" + (home_ / "second").string() + "\n"), std::string::npos) << text;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(home_ / "Desktop")) ++entries;
    // One entry also means that no temporary file stays beside the launcher.
    EXPECT_EQ(entries, 1u);
}

TEST_F(DesktopShortcut, UnusableDesktopFailsSilently) {
    // A file where the desktop folder should be: nothing can be written, nothing is thrown.
    test::captureProgram({"touch", (home_ / "Desktop").string()});
    ASSERT_TRUE(std::filesystem::is_regular_file(home_ / "Desktop"));
    EXPECT_NO_THROW(MakeDesktopShortcut(home_ / "Exec" / "Morvanta.EXE", "Velmoor MORVANTA"));
    // The file in the way must survive, not be replaced by a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(home_ / "Desktop"));
}

}  // namespace
}  // namespace morvanta
