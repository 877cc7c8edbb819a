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

#include <functional>

#include "archive/Archive.h"
#include "archive/Odds.h"
#include "catalogue/Options.h"
#include "intake/DataDecoder.h"
#include "intake/PerformanceLimit.h"
#include "intake/ReportFiles.h"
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

class PlantedEntry : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // A writer that blocks on a pipe would hang the suite: it fails the test instead.
        ::alarm(30);
    }
    void TearDown() override { ::alarm(0); }
};

std::filesystem::path oldTemporaryName(const std::filesystem::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".partial");
}

TEST_P(PlantedEntry, NeverWritesThroughItAndNeverBlocks) {
    const Case& c = GetParam();
    test::TempWorkingFolder wf;
    const std::filesystem::path outside = wf.root().parent_path().parent_path() / "outside.txt";
    {
        std::FILE* f = std::fopen(outside.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(kOutside.data(), 1, kOutside.size(), f);
        std::fclose(f);
    }
    c.writer.setUp(wf);
    const std::filesystem::path target = wf / c.writer.name;
    switch (c.plant) {
    case Plant::Link: std::filesystem::create_symlink(outside, target); break;
    case Plant::HardLink: std::filesystem::create_hard_link(outside, target); break;
    case Plant::Pipe: ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0); break;
    case Plant::Device: ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "needs root"; break;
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

// ---- reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* label;
    Plant plant;
    ReadOrigin origin;
    bool followed;  // the read goes through to the outside file
};

class PlantedRead : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { ::alarm(30); }
    void TearDown() override { ::alarm(0); }
};

TEST_P(PlantedRead, OwnFilesAreNeverFollowedAndNoReadBlocks) {
    const ReadCase& c = GetParam();
    test::TempWorkingFolder wf;
    const std::filesystem::path outside = wf.root().parent_path().parent_path() / "outside.txt";
    std::filesystem::path fifo = wf.root().parent_path().parent_path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    {
        std::FILE* f = std::fopen(outside.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(kOutside.data(), 1, kOutside.size(), f);
        std::fclose(f);
    }
    const std::filesystem::path name = wf / "A01ABC";
    switch (c.plant) {
    case Plant::Link: std::filesystem::create_symlink(outside, name); break;
    case Plant::Pipe: std::filesystem::create_symlink(fifo, name); break;  // a link to a pipe, the worse case
    case Plant::Device: ASSERT_EQ(::mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); break;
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
