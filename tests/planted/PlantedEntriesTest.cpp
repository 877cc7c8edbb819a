// SPDX-License-Identifier: MIT
// Someone with write access to the working folder plants a link, a hard link, a named pipe, a
// device or a folder at a name the program writes, or at the name its temporary file used to
// have. Every writer must leave the file outside the folder untouched, never block, and either
// put a regular file of its own at the name or refuse with an error that says what is there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "archive/Archive.h"
#include "archive/Odds.h"
#include "catalogue/Options.h"
#include "intake/DataDecoder.h"
#include "intake/DayFile.h"
#include "intake/PerformanceLimit.h"
#include "intake/ReportFiles.h"
#include "intake/TextSource.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "print/Backends.h"
#include "print/PrintJob.h"
#include "schedule/Schedule.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

enum class Plant { Link, HardLink, Pipe, Device, Folder, LinkAtOldTemporaryName };

const char* plantName(Plant p) {
    switch (p) {
    case Plant::Link: return "Link";
    case Plant::HardLink: return "HardLink";
    case Plant::Pipe: return "Pipe";
    case Plant::Device: return "Device";
    case Plant::Folder: return "Folder";
    case Plant::LinkAtOldTemporaryName: return "LinkAtOldTemporaryName";
    }
    return "";
}

const std::string kOutside = "the file outside the working folder\r\n";

// The file above the working folder that planted links point at, holding kOutside: what is
// written through a link shows there. Empty when it cannot be made.
std::filesystem::path makeOutside(const test::TempWorkingFolder& wf) {
    const std::filesystem::path outside = wf.root().parent_path().parent_path() / "outside.txt";
    std::FILE* f = std::fopen(outside.c_str(), "wb");
    if (!f) return {};
    std::fwrite(kOutside.data(), 1, kOutside.size(), f);
    std::fclose(f);
    return outside;
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Writer {
    const char* label;
    std::string name;                                           // what it writes, relative to the folder
    std::function<void(const test::TempWorkingFolder&)> setUp;  // the files it needs, before the plant
    std::function<void(const WorkingFolder&)> run;
    bool removesItsFile;  // the file exists only during the operation (print file, PCL file, Morvanta.TMP)
};

std::string dataFile() {
    std::string bytes(2 * 4096, '\0');
    bytes[0] = 2;  // two blocks
    bytes[2] = 1;
    return bytes;
}

const std::string kReport = test::crlf({"\x0C@A01ABC", "line of the report  ID: 1234 more"});
const std::string kPerformances = test::crlf({"\x0C@E01ABC", "a performances report"});

std::vector<Writer> writers() {
    auto none = [](const test::TempWorkingFolder&) {};
    return {
        {"DecodedReportText", "Morvanta.TXT", [](const auto& wf) { wf.write("Data/Morvanta.DAT", dataFile()); },
         [](const WorkingFolder& f) { DecodeDataFile(f, "0000", {}); }, false},
        {"ArchiveLoad", "Morvanta.TXT", [](const auto& wf) { wf.write("Archive/DAY1.TXT", kReport); },
         [](const WorkingFolder& f) { CopyArchiveToReportText(f, f.path("Archive/DAY1.TXT")); }, false},
        {"TextSource", "Exec/Morvanta.SRC", none,
         [](const WorkingFolder& f) {
             SaveTextSource(f, TextSource{8192, 1, 2, "0000"});
         },
         false},
        {"Options", "Exec/Morvanta.OPT", none,
         [](const WorkingFolder& f) {
             Options options;
             SaveOptions(f, options);
         },
         false},
        {"JobCounter", "Exec/Morvanta.JOB", none,
         [](const WorkingFolder& f) {
             JobCounter counter(f);
             counter.advance();
         },
         false},
        {"ArchiveSave", "Archive/DAY1.TXT", [](const auto& wf) { wf.write("A01ABC", kReport); },
         [](const WorkingFolder& f) { GatherCheckedReports(f, {"A01ABC"}, f.path("Archive/DAY1.TXT")); }, false},
        {"Schedule", "SimoDump.LST", none, [](const WorkingFolder& f) { WriteScheduleFile(f, {"a schedule line"}); },
         false},
        {"PrintFile", "Morvanta.PRN", [](const auto& wf) { wf.write("A01ABC", kReport); },
         [](const WorkingFolder& f) { WritePrintFile(f, {"A01ABC"}, "stamp"); }, false},
        {"PclFile", "Morvanta.PCL", [](const auto& wf) { wf.write("Morvanta.PRN", kReport); },
         [](const WorkingFolder& f) { PrintPCL(f, "Morvanta.PRN", 'H', false, false); }, false},
        {"ScratchTemporary", "Morvanta.TMP", [](const auto& wf) { wf.write("A01ABC", kReport); },
         [](const WorkingFolder& f) { RenormaliseOdds(f, "A01ABC"); }, true},
        {"PerformanceLimit", "E01ABC", [](const auto& wf) { wf.write("E0~ABC", kPerformances); },
         [](const WorkingFolder& f) {
             LimitPerformances(f, ReportFile{"E01ABC", "E01ABC", "E0~ABC"}, 3);
         },
         false},
    };
}

struct Case {
    Writer writer;
    Plant plant;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Writer& w : writers()) {
        for (Plant p :
             {Plant::Link, Plant::HardLink, Plant::Pipe, Plant::Device, Plant::Folder, Plant::LinkAtOldTemporaryName})
            all.push_back({w, p});
    }
    return all;
}

// A writer or reader that blocks on a pipe would hang the suite: the alarm fails the test instead.
template <class Param>
class Planted : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override { ::alarm(30); }
    void TearDown() override { ::alarm(0); }
};

class PlantedEntry : public Planted<Case> {};

std::filesystem::path oldTemporaryName(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".partial");
}

TEST_P(PlantedEntry, NeverWritesThroughItAndNeverBlocks) {
    const Case& c = GetParam();
    test::TempWorkingFolder wf;
    const std::filesystem::path outside = makeOutside(wf);
    ASSERT_FALSE(outside.empty());
    c.writer.setUp(wf);
    const std::filesystem::path target = wf / c.writer.name;
    switch (c.plant) {
    case Plant::Link: std::filesystem::create_symlink(outside, target); break;
    case Plant::HardLink: std::filesystem::create_hard_link(outside, target); break;
    case Plant::Pipe: ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); break;
    case Plant::Device:
        if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making a device needs root";
        break;
    case Plant::Folder: std::filesystem::create_directory(target); break;
    case Plant::LinkAtOldTemporaryName: std::filesystem::create_symlink(outside, oldTemporaryName(target)); break;
    }

    bool refused = false;
    try {
        c.writer.run(wf.folder());
    } catch (const IoError& e) {
        refused = true;
        ASSERT_EQ(c.plant, Plant::Folder) << "refused: " << e.what();
        EXPECT_EQ(e.reason(), "a folder stands at that name") << e.what();
        EXPECT_NE(e.file().find(std::filesystem::path(c.writer.name).filename().string()), std::string::npos);
    }

    EXPECT_EQ(readFileBytes(outside), kOutside) << "written through the planted entry";
    struct stat st {};
    if (c.plant == Plant::Folder) {
        EXPECT_TRUE(refused) << "a folder at the name was not refused";
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(target))) << "the folder went";
    } else if (c.writer.removesItsFile) {
        // Its own file was made and removed again: only what was planted at the old name may remain.
        EXPECT_FALSE(::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    } else {
        ASSERT_EQ(::lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the name is no regular file of the program's own";
        EXPECT_EQ(st.st_nlink, 1u) << "the name still shares the outside file";
    }
    // No temporary file is left behind, whatever happened.
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path())) {
        const std::string n = entry.path().filename().string();
        if (entry.path() == oldTemporaryName(target)) continue;
        EXPECT_FALSE(n.size() > 8 && n.front() == '.' && n.substr(n.size() - 8) == ".partial") << n << " was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, PlantedEntry, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(info.param.writer.label) + "_" + plantName(info.param.plant);
});

// ---- case variants at the names the split claims ---------------------------------------------

struct VariantCase {
    const char* label;
    std::vector<std::pair<std::string, Plant>> planted;  // Plant::HardLink stands for a plain old file here
};

class PlantedVariant : public Planted<VariantCase> {};

// Whatever stands at the names that fold to a report's file or shadow copy, the report goes
// into a regular file of its own, nothing outside is written, and no link or pipe is left at
// those names; a folder is left alone and the report takes another name.
TEST_P(PlantedVariant, EveryEntryThatFoldsToTheNameIsConsidered) {
    const VariantCase& c = GetParam();
    test::TempWorkingFolder wf;
    const std::filesystem::path outside = makeOutside(wf);
    ASSERT_FALSE(outside.empty());
    const std::filesystem::path fifo = wf.root().parent_path().parent_path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    wf.write("SimoDump.LST", "schedule\r\n");
    const std::string text = test::crlf({"\x0C@A01GPx rating", "body of the report"});
    wf.write("Morvanta.TXT", text);
    std::vector<std::string> folders;
    for (const auto& [name, plant] : c.planted) {
        const auto at = wf / name;
        switch (plant) {
        case Plant::Link: std::filesystem::create_symlink(outside, at); break;
        case Plant::Pipe: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
        case Plant::LinkAtOldTemporaryName: std::filesystem::create_symlink(fifo, at); break;  // a link to a pipe
        case Plant::Folder:
            std::filesystem::create_directory(at);
            folders.push_back(name);
            break;
        default: wf.write(name, "an old report file\r\n"); break;
        }
    }
    const ReportNameList reports = SplitReportText(wf.folder());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(readFileBytes(outside), kOutside);
    EXPECT_EQ(wf.read(reports[0].file), text);
    EXPECT_EQ(wf.read(reports[0].shadow), text);
    for (const auto& e : std::filesystem::directory_iterator(wf.root())) {
        const std::string n = e.path().filename().string();
        const std::string folded = foldName(n);
        if (folded.rfind("a0", 0) != 0) continue;
        const bool isFolder = std::find(folders.begin(), folders.end(), n) != folders.end();
        if (isFolder) {
            EXPECT_TRUE(e.is_directory()) << n;
            EXPECT_NE(n, reports[0].file);
            continue;
        }
        EXPECT_TRUE(n == reports[0].file || n == reports[0].shadow) << n << " was left beside the report";
        EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << n;
    }

    // The close joins the report back from its own files only.
    RejoinReportFiles(wf.folder(), reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
}

INSTANTIATE_TEST_SUITE_P(
    Split, PlantedVariant,
    ::testing::Values(
        VariantCase{"LinkBesideAPlainFile", {{"A01GPx", Plant::Link}, {"a01gpx", Plant::HardLink}}},
        VariantCase{"PlainFileBesideALink", {{"a01gpx", Plant::Link}, {"A01GPX", Plant::HardLink}}},
        VariantCase{"LinksAtEveryCase", {{"a01gpx", Plant::Link}, {"A01GPX", Plant::Link}, {"A01GPx", Plant::Link}}},
        VariantCase{"PipeAndLinkToAPipe", {{"A01gpx", Plant::Pipe}, {"a01GPx", Plant::LinkAtOldTemporaryName}}},
        VariantCase{"LinkAtTheShadow", {{"A0~GPx", Plant::Link}, {"a0~gpx", Plant::Pipe}}},
        VariantCase{"FolderAtTheName", {{"A01GPx", Plant::Folder}, {"a01gpx", Plant::Link}}},
        VariantCase{"FolderInAnotherCase", {{"a01GPX", Plant::Folder}, {"A0~GPx", Plant::Folder}}}),
    [](const auto& info) { return std::string(info.param.label); });

// A name on two marker lines, beside old files and a folder in other cases of it: both reports
// keep files of their own.
TEST(PlantedVariantRepeat, RepeatedNameKeepsTheFirstReportsFiles) {
    test::TempWorkingFolder wf;
    wf.write("SimoDump.LST", "schedule\r\n");
    const std::string first = test::crlf({"\x0C@A01GPx rating", "first"});
    const std::string second = test::crlf({"\x0C@A01GPx rating", "second"});
    wf.write("Morvanta.TXT", first + second);
    wf.write("a01gpx", "old\r\n");
    wf.write("A0~GPX", "old\r\n");
    std::filesystem::create_directory(wf / "A01GPX~2");
    const ReportNameList reports = SplitReportText(wf.folder());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(wf.read(reports[0].file), first);
    EXPECT_EQ(wf.read(reports[0].shadow), first);
    EXPECT_EQ(wf.read(reports[1].file), second);
    EXPECT_EQ(wf.read(reports[1].shadow), second);
    EXPECT_NE(foldName(reports[1].file), "a01gpx~2");
    EXPECT_FALSE(wf.exists("a01gpx"));
    RejoinReportFiles(wf.folder(), reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), first + second);
}

// A link put in a report file's place while the program runs is neither read nor removed by
// the close: the report comes back from its shadow copy.
TEST(PlantedRejoin, LinkInAReportsPlaceIsNotJoined) {
    test::TempWorkingFolder wf;
    const std::filesystem::path outside = makeOutside(wf);
    ASSERT_FALSE(outside.empty());
    wf.write("SimoDump.LST", "schedule\r\n");
    const std::string text = test::crlf({"\x0C@A01GPx rating", "body of the report"});
    wf.write("Morvanta.TXT", text);
    const ReportNameList reports = SplitReportText(wf.folder());
    std::filesystem::remove(wf / "A01GPx");
    std::filesystem::create_symlink(outside, wf / "A01GPx");
    RejoinReportFiles(wf.folder(), reports);
    EXPECT_EQ(wf.read("Morvanta.TXT"), text);
    EXPECT_EQ(readFileBytes(outside), kOutside);
}

// ---- files the user puts in the folder ---------------------------------------------------------

// Another user who may write the folder puts a link at the name of a file the user puts there
// (the data file, the subscriber code, an archive), pointing at a private file of the user's,
// or a file of their own: neither is read. A link the user made is followed, and what is
// written from a private file is private too.
struct OutsideCase {
    const char* label;
    std::string name;  // relative to the folder
    std::function<void(const WorkingFolder&)> read;
};

enum class Placed { LinkOfAnotherUser, FileOfAnotherUser, LinkOfTheUser };

struct OutsidePlant {
    OutsideCase reader;
    Placed placed;
};

std::vector<OutsidePlant> outsideCases() {
    const std::vector<OutsideCase> readers = {
        {"DataFile", "Data/Morvanta.DAT", [](const WorkingFolder& f) { DecodeDataFile(f, "0000", {}); }},
        {"SubscriberCode", "Exec/Morvanta.SUB", [](const WorkingFolder& f) { LoadSubscriberCode(f); }},
        {"Archive", "Archive/DAY1.TXT",
         [](const WorkingFolder& f) { CopyArchiveToReportText(f, f.path("Archive/DAY1.TXT")); }},
    };
    std::vector<OutsidePlant> all;
    for (const auto& r : readers)
        for (Placed p : {Placed::LinkOfAnotherUser, Placed::FileOfAnotherUser, Placed::LinkOfTheUser})
            all.push_back({r, p});
    return all;
}

class PlantedOutside : public Planted<OutsidePlant> {};

TEST_P(PlantedOutside, OnlyTheUsersOwnAreReadAndTheirPrivacyKept) {
    const OutsidePlant& c = GetParam();
    if (::geteuid() != 0 && c.placed != Placed::LinkOfTheUser) GTEST_SKIP() << "another user's entry needs root";
    test::TempWorkingFolder wf;
    // The user's private file elsewhere: a day file, which also serves as the code and archive.
    const std::filesystem::path secret = wf.root().parent_path().parent_path() / "private.DAT";
    {
        std::FILE* f = std::fopen(secret.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = dataFile() + "SECRET\r\n";
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const std::filesystem::path at = wf / c.reader.name;
    const uid_t other = 65534;
    switch (c.placed) {
    case Placed::LinkOfAnotherUser:
        std::filesystem::create_symlink(secret, at);
        ASSERT_EQ(::lchown(at.c_str(), other, other), 0);
        break;
    case Placed::FileOfAnotherUser:
        std::filesystem::copy_file(secret, at);
        ASSERT_EQ(::chown(at.c_str(), other, other), 0);
        break;
    case Placed::LinkOfTheUser: std::filesystem::create_symlink(secret, at); break;
    }

    if (c.placed == Placed::LinkOfTheUser) {
        c.reader.read(wf.folder());
        struct stat st {};
        if (::stat((wf / "Morvanta.TXT").c_str(), &st) == 0)
            EXPECT_EQ(st.st_mode & 077, 0u) << "the text made from a private file is readable by others";
        return;
    }
    try {
        c.reader.read(wf.folder());
        FAIL() << "read";
    } catch (const IoError& e) {
        EXPECT_EQ(e.reason(), c.placed == Placed::LinkOfAnotherUser
                                  ? "a symbolic link of another user stands at that name"
                                  : "the file belongs to another user");
    }
    EXPECT_FALSE(wf.exists("Morvanta.TXT"));
}

const char* placedName(Placed p) {
    switch (p) {
    case Placed::LinkOfAnotherUser: return "LinkOfAnotherUser";
    case Placed::FileOfAnotherUser: return "FileOfAnotherUser";
    case Placed::LinkOfTheUser: return "LinkOfTheUser";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(Readers, PlantedOutside, ::testing::ValuesIn(outsideCases()), [](const auto& info) {
    return std::string(info.param.reader.label) + "_" + placedName(info.param.placed);
});

// ---- subfolders planted by another user -----------------------------------------------------

// Another user who may write the working folder puts a link of theirs at a subfolder (pointing
// at a folder of the user's elsewhere), or a folder of theirs: no file is written, read or
// removed in it, and the error names the subfolder. A link the user made (an Archive/ kept in a
// synced folder, say) is followed as before.
struct SubfolderUse {
    const char* label;
    std::string subfolder;
    std::string file;  // the file of the subfolder it writes or reads, which stands there first
    std::function<void(const WorkingFolder&)> run;
};

enum class PlantedFolder { LinkOfAnotherUser, LinkOfAnotherUserInAnotherCase, FolderOfAnotherUser, LinkOfTheUser };

struct SubfolderCase {
    SubfolderUse use;
    PlantedFolder planted;
};

std::vector<SubfolderCase> subfolderCases() {
    const std::vector<SubfolderUse> uses = {
        {"OptionsSaved", "Exec", "Morvanta.OPT",
         [](const WorkingFolder& f) {
             Options options;
             SaveOptions(f, options);
         }},
        {"OptionsRead", "Exec", "Morvanta.OPT",
         [](const WorkingFolder& f) {
             Options options;
             LoadOptions(f, options);
         }},
        {"SubscriberCode", "Exec", "Morvanta.SUB", [](const WorkingFolder& f) { LoadSubscriberCode(f); }},
        {"JobCounter", "Exec", "Morvanta.JOB", [](const WorkingFolder& f) { JobCounter(f).advance(); }},
        {"TextSourceForgotten", "Exec", "Morvanta.SRC", [](const WorkingFolder& f) { ForgetTextSource(f); }},
        {"DataFileDecoded", "Data", "Morvanta.DAT", [](const WorkingFolder& f) { DecodeDataFile(f, "0000", {}); }},
        {"DayFileOpened", "Data", "Morvanta.DAT",
         [](const WorkingFolder& f) {
             const std::filesystem::path chosen = f.root().parent_path().parent_path() / "chosen.DAT";
             writeFileBytes(chosen, dataFile());
             StagedDayFile(f, chosen).commit();
         }},
        {"HelpTextWritten", "Help", "A-Report.HLP",
         [](const WorkingFolder& f) { replaceTextFile(f.path("Help/A-Report.HLP"), {"a help text"}); }},
        {"HelpTextRead", "Help", "A-Report.HLP",
         [](const WorkingFolder& f) { readTextLines(f.path("Help/A-Report.HLP")); }},
        {"ArchiveSaved", "Archive", "DAY1.TXT",
         [](const WorkingFolder& f) {
             writeFileBytes(f.path("A01ABC"), kReport);
             GatherCheckedReports(f, {"A01ABC"}, ArchivePath(f, "DAY1.TXT"));
         }},
        {"ArchiveLoaded", "Archive", "DAY1.TXT",
         [](const WorkingFolder& f) { CopyArchiveToReportText(f, ArchivePath(f, "DAY1.TXT")); }},
    };
    std::vector<SubfolderCase> all;
    for (const SubfolderUse& use : uses)
        for (PlantedFolder p : {PlantedFolder::LinkOfAnotherUser, PlantedFolder::LinkOfAnotherUserInAnotherCase,
                                PlantedFolder::FolderOfAnotherUser, PlantedFolder::LinkOfTheUser})
            all.push_back({use, p});
    return all;
}

const char* plantedFolderName(PlantedFolder p) {
    switch (p) {
    case PlantedFolder::LinkOfAnotherUser: return "LinkOfAnotherUser";
    case PlantedFolder::LinkOfAnotherUserInAnotherCase: return "LinkOfAnotherUserInAnotherCase";
    case PlantedFolder::FolderOfAnotherUser: return "FolderOfAnotherUser";
    case PlantedFolder::LinkOfTheUser: return "LinkOfTheUser";
    }
    return "";
}

// Every entry of a folder with its bytes (a folder's as "<folder>").
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_directory()) {
            contents[e.path().filename()] = "<folder>";
        } else {
            std::ifstream in(e.path(), std::ios::binary);  // not the program's reader, which refuses such a folder
            contents[e.path().filename()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return contents;
}

void PrintTo(const SubfolderCase& c, std::ostream* os) { *os << c.use.label << " " << plantedFolderName(c.planted); }

class PlantedSubfolder : public Planted<SubfolderCase> {};

TEST_P(PlantedSubfolder, IsNeitherWrittenNorReadUnlessTheUsersOwn) {
    const SubfolderCase& c = GetParam();
    const bool another = c.planted != PlantedFolder::LinkOfTheUser;
    if (another && ::geteuid() != 0) GTEST_SKIP() << "another user's entry needs root";
    test::TempWorkingFolder wf;
    // A folder of the user's elsewhere, holding a file of the name the program uses.
    const std::filesystem::path elsewhere = wf.root().parent_path().parent_path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    const std::string usersOwn = c.use.subfolder == "Data" ? dataFile() : kReport;
    writeFileBytes(elsewhere / c.use.file, usersOwn);
    std::filesystem::remove_all(wf / c.use.subfolder);
    const uid_t other = 65534;
    std::filesystem::path at = wf / c.use.subfolder;
    std::filesystem::path inside = elsewhere;
    switch (c.planted) {
    case PlantedFolder::LinkOfAnotherUserInAnotherCase:
        at = wf / foldName(c.use.subfolder);  // "exec" where the program asks for "Exec"
        [[fallthrough]];
    case PlantedFolder::LinkOfAnotherUser:
        std::filesystem::create_directory_symlink(elsewhere, at);
        ASSERT_EQ(::lchown(at.c_str(), other, other), 0);
        break;
    case PlantedFolder::FolderOfAnotherUser:
        std::filesystem::create_directory(at);
        writeFileBytes(at / c.use.file, usersOwn);
        ASSERT_EQ(::chown(at.c_str(), other, other), 0);
        ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
        inside = at;
        break;
    case PlantedFolder::LinkOfTheUser: std::filesystem::create_directory_symlink(elsewhere, at); break;
    }
    const auto before = contentsOf(inside);

    if (!another) {
        c.use.run(wf.folder());
        return;
    }
    try {
        c.use.run(wf.folder());
        FAIL() << "used";
    } catch (const IoError& e) {
        const std::string fault = c.planted == PlantedFolder::FolderOfAnotherUser
                                      ? "a folder of another user in a folder of yours"
                                      : "a symbolic link of another user";
        EXPECT_EQ(e.reason(), "its folder " + at.filename().string() + " is " + fault +
                                  ", so Morvanta neither writes nor reads files there");
    }
    EXPECT_EQ(contentsOf(inside), before);
    EXPECT_FALSE(wf.exists("Morvanta.TXT")) << "read from the planted folder";
    EXPECT_EQ(wf.folder().plantedSubfolders().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Uses, PlantedSubfolder, ::testing::ValuesIn(subfolderCases()), [](const auto& info) {
    return std::string(info.param.use.label) + "_" + plantedFolderName(info.param.planted);
});

// Load offers nothing from another user's Archive/, and the archives of a link the user made.
TEST(PlantedArchiveList, OffersNothingFromAnotherUsersFolder) {
    test::TempWorkingFolder wf;
    const std::filesystem::path elsewhere = wf.root().parent_path().parent_path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    writeFileBytes(elsewhere / "DAY1.TXT", kReport);
    std::filesystem::remove_all(wf / "Archive");
    std::filesystem::create_directory_symlink(elsewhere, wf / "Archive");
    EXPECT_EQ(ArchiveFiles(wf.folder()), std::vector<std::string>{"DAY1.TXT"});
    if (::geteuid() != 0) GTEST_SKIP() << "another user's entry needs root";
    ASSERT_EQ(::lchown((wf / "Archive").c_str(), 65534, 65534), 0);
    EXPECT_EQ(ArchiveFiles(wf.folder()), std::vector<std::string>{});
}

// ---- reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* label;
    Plant plant;
    ReadOrigin origin;
    bool followed;  // the read goes through to the outside file
};

class PlantedRead : public Planted<ReadCase> {};

TEST_P(PlantedRead, OwnFilesAreNeverFollowedAndNoReadBlocks) {
    const ReadCase& c = GetParam();
    test::TempWorkingFolder wf;
    const std::filesystem::path outside = makeOutside(wf);
    ASSERT_FALSE(outside.empty());
    std::filesystem::path fifo = wf.root().parent_path().parent_path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::filesystem::path name = wf / "A01ABC";
    switch (c.plant) {
    case Plant::Link: std::filesystem::create_symlink(outside, name); break;
    case Plant::Pipe: std::filesystem::create_symlink(fifo, name); break;  // a link to a pipe, the worse case
    case Plant::Device:
        if (::mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making a device needs root";
        break;
    case Plant::Folder: std::filesystem::create_directory(name); break;
    default: FAIL();
    }
    if (c.followed) {
        EXPECT_EQ(readTextLines(name, c.origin), std::vector<std::string>{"the file outside the working folder"});
        return;
    }
    try {
        readTextLines(name, c.origin);
        FAIL() << "read";
    } catch (const IoError& e) {
        EXPECT_EQ(e.operation(), "open");
        EXPECT_NE(e.reason().find("stands at that name, not a file"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, PlantedRead,
                         ::testing::Values(ReadCase{"OwnLink", Plant::Link, ReadOrigin::Own, false},
                                           ReadCase{"OwnLinkToPipe", Plant::Pipe, ReadOrigin::Own, false},
                                           ReadCase{"OwnDevice", Plant::Device, ReadOrigin::Own, false},
                                           ReadCase{"OwnFolder", Plant::Folder, ReadOrigin::Own, false},
                                           ReadCase{"OutsideLinkFollowed", Plant::Link, ReadOrigin::Outside, true},
                                           ReadCase{"OutsideLinkToPipe", Plant::Pipe, ReadOrigin::Outside, false},
                                           ReadCase{"OutsideDevice", Plant::Device, ReadOrigin::Outside, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morvanta
