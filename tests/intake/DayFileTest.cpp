// SPDX-License-Identifier: MIT
// Taking in a new day's data file: which files are day files, and what the copy into
// Data/Morvanta.DAT leaves behind when it succeeds and when it fails.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <cstdio>
#include <cstring>

#include <functional>

#include "intake/DayFile.h"
#include "platform/IoError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Builds candidate day files byte by byte, runs them through the check and the copy, and reads the
// disk afterwards. CheckDayFile is tried with a table of refusals and a set of accepted files.
// StagedDayFile works in two steps: its constructor makes the copy, and commit() puts it in place
// while the old day moves to Data/Morvanta.DAT.previous. The fixture gives each test a working
// folder and, beside it, a folder for candidates. Several tests count the entries in Data as well
// as comparing bytes, so that a copy left behind shows up.
constexpr std::size_t kBlock = 4096;

using test::storedText;

// A day file of `blocks` data blocks holding `text` (padded with spaces), for day `day`.
std::string dayFile(std::string_view text, std::uint16_t blocks = 1, std::uint16_t day = 19099) {
    // The header takes a whole block and stores both numbers low byte first: day 19099 is 0x4A9B,
    // so file[2] becomes 0x9B and file[3] becomes 0x4A.
    std::string file(kBlock, '\0');
    file[0] = static_cast<char>(blocks & 0xFF);
    file[1] = static_cast<char>(blocks >> 8);
    file[2] = static_cast<char>(day & 0xFF);
    file[3] = static_cast<char>(day >> 8);
    std::string body(text);
    // Rounds up to whole blocks, with one block as the least: 28 bytes become 4096 and 12298
    // become 16384. The header's count is not derived from this, so a test can make the two
    // disagree.
    body.resize(std::max<std::size_t>(kBlock, (body.size() + kBlock - 1) / kBlock * kBlock), ' ');
    return file + storedText(body);
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a mismatch
// with the expected bytes.
std::string readAll(const std::filesystem::path& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

const std::string kOneReport = "\x0C@A01Aqu   RATINGS\r\nrace 1\r\n";

// The members are public because the BadCase lambdas are not part of the class, yet build their
// candidates through wf, outside and put().
class DayFile : public ::testing::Test {
public:
    test::TempWorkingFolder wf;
    // Initialised from wf, so it must stay declared after it. As a sibling of the working folder
    // it adds nothing to the Data folder whose entries are counted.
    std::filesystem::path outside = wf.root().parent_path() / "outside";
    void SetUp() override { std::filesystem::create_directories(outside); }
    void TearDown() override { std::filesystem::remove_all(outside); }
    std::filesystem::path put(const std::string& name, std::string_view bytes) {
        const auto path = outside / name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
};

// ---- what is refused, and why --------------------------------------------------------------

struct BadCase {
    const char* name;
    /// Makes the candidate; returns its path.
    std::function<std::filesystem::path(DayFile&)> make;
    const char* reason;  ///< a part of the message
};

// Found by GoogleTest through the namespace of BadCase. Without it a failing case would be printed
// as raw bytes, since std::function has no printed form.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class RefusedDayFile : public DayFile, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RefusedDayFile, IsRefusedWithItsReasonAndTouchesNothing) {
    // Has to exist before the case runs, because some cases rename this file or link to it. Day
    // 100 differs from the default 19099, so a candidate copied over it would change the bytes.
    wf.write("Data/Morvanta.DAT", dayFile(kOneReport, 1, 100));
    const BadCase& c = GetParam();
    const auto candidate = c.make(*this);
    try {
        CheckDayFile(wf.folder(), candidate);
        // FAIL() returns from the test, so the checks after the try block are skipped when the
        // candidate is accepted.
        FAIL() << "accepted";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(candidate.filename().string()), std::string::npos) << e.what();
    }
    // Asks WorkingFolder for the path because one case has renamed the file to MORVANTA.dat, which
    // the plain spelling would miss on a case-sensitive file system.
    EXPECT_EQ(readAll(wf.folder().path("Data/Morvanta.DAT")), dayFile(kOneReport, 1, 100));
    EXPECT_FALSE(wf.exists("Data/Morvanta.DAT.previous"));
}

// Four different defects share the reason "no report": a block count of zero, a header with no
// block behind it, an '@' with no control byte before it, and a marker with a space where its name
// should start.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDayFile,
    ::testing::Values(
        BadCase{"Missing", [](DayFile& t) { return t.outside / "nothing.DAT"; }, "No such file"},
        BadCase{"Empty", [](DayFile& t) { return t.put("empty.DAT", ""); }, "too short"},
        BadCase{"ShorterThanTheHeader", [](DayFile& t) { return t.put("short.DAT", std::string(4095, '\1')); },
                "too short"},
        BadCase{"Folder",
                [](DayFile& t) {
                    std::filesystem::create_directory(t.outside / "folder.DAT");
                    return t.outside / "folder.DAT";
                },
                "a folder"},
        BadCase{"SymbolicLink",
                [](DayFile& t) {
                    // The target is a good day file, so the link itself is the only ground for
                    // refusal.
                    t.put("real.DAT", dayFile(kOneReport));
                    std::filesystem::create_symlink(t.outside / "real.DAT", t.outside / "link.DAT");
                    return t.outside / "link.DAT";
                },
                "symbolic link"},
        BadCase{"NamedPipe",
                [](DayFile& t) {
                    ::mkfifo((t.outside / "pipe.DAT").c_str(), 0600);
                    // Opening a pipe for reading normally waits for a writer, and none ever comes
                    // here. A check that opened the file before looking at its type would hang.
                    return t.outside / "pipe.DAT";
                },
                "named pipe"},
        BadCase{"LargerThanAnyDayFile",
                [](DayFile& t) {
                    const auto path = t.put("sparse.DAT", dayFile(kOneReport, 1));
                    // That is 629145600 bytes, while the largest 16-bit count, 65535 blocks, plus
                    // the header comes to only 268435456.
                    std::filesystem::resize_file(path, 600u << 20);  // sparse: no room is taken
                    return path;
                },
                "larger than any day file"},
        BadCase{"NoBlocks", [](DayFile& t) { return t.put("zero.DAT", dayFile(kOneReport, 0)); }, "no report"},
        BadCase{"HeaderOnly", [](DayFile& t) { return t.put("header.DAT", dayFile(kOneReport, 3).substr(0, kBlock)); },
                "no report"},
        BadCase{"TextWithoutMarkers",
                [](DayFile& t) { return t.put("plain.DAT", dayFile("@A01Aqu without a form feed\r\nmore\r\n", 1)); },
                "no report"},
        BadCase{"MarkerWithoutName", [](DayFile& t) { return t.put("noname.DAT", dayFile("\x0C@ RATINGS\r\n", 1)); },
                "no report"},
        BadCase{"TheDayOnShowItself", [](DayFile& t) { return t.wf / "Data/Morvanta.DAT"; }, "already on show"},
        BadCase{"TheDayOnShowInAnotherCase",
                [](DayFile& t) {
                    std::filesystem::rename(t.wf / "Data/Morvanta.DAT", t.wf / "Data/MORVANTA.dat");
                    return t.wf / "Data/MORVANTA.dat";
                },
                "already on show"},
        BadCase{"AHardLinkToTheDayOnShow",
                [](DayFile& t) {
                    // Neither folder nor name matches the day on show, so comparing paths could
                    // not reveal that both are the same file.
                    std::filesystem::create_hard_link(t.wf / "Data/Morvanta.DAT", t.outside / "same.DAT");
                    return t.outside / "same.DAT";
                },
                "already on show"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DayFile, UnreadableFileIsRefused) {
    // Checked as an ordinary user, who may enter the folders but not read the file.
    const auto path = put("locked.DAT", dayFile(kOneReport));
    // The control for this test: it lies in the same folder, so if it is accepted, the refusal of
    // the other file comes from its mode and not from the folders.
    const auto readable = put("open.DAT", dayFile(kOneReport));
    const WorkingFolder folder = wf.folder();
    test::ChildLimits asUser;
    asUser.unprivileged = true;
    // Two levels above the working folder, so that the tree takes in both the working folder and
    // `outside` next to it.
    asUser.chownTree = wf.root().parent_path().parent_path();
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(test::RunInChild(asUser, [&] { CheckDayFile(folder, path); }), test::ChildResult::ThrewIoError);
    EXPECT_EQ(test::RunInChild(asUser, [&] { CheckDayFile(folder, readable); }), test::ChildResult::Returned);
}

// ---- what is taken ---------------------------------------------------------------------------

TEST_F(DayFile, DayFilesAreTakenWithTheirDayNumber) {
    // A marker late in the text, one on a line that runs across a block boundary, one behind a
    // 0x02 byte, and a short file whose missing blocks repeat its last.
    std::string late(3 * kBlock, ' ');
    // Lands at offset 12288, the first byte of the fourth block, so the search has to reach the
    // last block the header counts.
    late += "\x0C@E01Tam\r\n";
    EXPECT_EQ(CheckDayFile(wf.folder(), put("late.DAT", dayFile(late, 4, 6696))), 6696);
    std::string across(kBlock - 3, 'x');
    // The form feed is at offset 4093, so '@' and 'B' end the first block and the rest of the name
    // opens the second.
    across += "\x0C@B01Pim\r\n";
    EXPECT_EQ(CheckDayFile(wf.folder(), put("across.DAT", dayFile(across, 2, 15338))), 15338);
    EXPECT_EQ(CheckDayFile(wf.folder(), put("stx.DAT", dayFile("\x02@X01SAx\r\n"))), 19099);
    EXPECT_EQ(CheckDayFile(wf.folder(), put("repeats.DAT", dayFile(kOneReport, 9))), 19099);
    // Data/Morvanta.DAT.previous is another day: going back to it is allowed.
    wf.write("Data/Morvanta.DAT", dayFile(kOneReport, 1, 5));
    wf.write("Data/Morvanta.DAT.previous", dayFile(kOneReport, 1, 4));
    EXPECT_EQ(CheckDayFile(wf.folder(), wf / "Data/Morvanta.DAT.previous"), 4);
}

TEST_F(DayFile, CopyReplacesTheDayFileAndKeepsThePreviousOne) {
    wf.write("Data/Morvanta.DAT", dayFile(kOneReport, 1, 1));
    wf.write("Data/Morvanta.DAT.previous", dayFile(kOneReport, 1, 0));
    // The days are numbered by age: 0 is the previous one, 1 is on show and 2 comes in. Afterwards
    // 2 is on show, 1 is the previous one and 0 is gone.
    const std::string next = dayFile(kOneReport, 1, 2);
    const auto source = put("next.DAT", next);
    {
        StagedDayFile staged(wf.folder(), source);
        // Until the commit the old day file is in place and the copy has no visible name.
        EXPECT_EQ(wf.read("Data/Morvanta.DAT"), dayFile(kOneReport, 1, 1));
        staged.commit();
    }
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), next);
    EXPECT_EQ(wf.read("Data/Morvanta.DAT.previous"), dayFile(kOneReport, 1, 1));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(wf / "Data")) ++entries;
    // Only the day file and the previous one: the copy left no third name behind.
    EXPECT_EQ(entries, 2u);
    // The source is only read.
    EXPECT_EQ(readAll(source), next);
}

// A day file still being written (a download, a sync) while it is copied is refused, and the
// day file there was stays.
TEST_F(DayFile, FileThatChangesWhileItIsCopiedIsRefused) {
    wf.write("Data/Morvanta.DAT", dayFile(kOneReport, 1, 100));
    // The 64 MiB tail makes the copy last long enough for the writer's bytes to arrive during it.
    const auto source = put("growing.DAT", dayFile(kOneReport, 1) + std::string(64u << 20, 'x'));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        FILE* f = std::fopen(source.c_str(), "ab");
        while (!done) {
            std::fputc('y', f);
            // Pushes each byte out at once; left in the stdio buffer, it would not change the file
            // while the copy runs.
            std::fflush(f);
        }
        std::fclose(f);
    });
    try {
        StagedDayFile staged(wf.folder(), source);
        // ADD_FAILURE() carries on where FAIL() would return. Returning here would destroy a
        // thread that is still joinable, which ends the whole program.
        ADD_FAILURE() << "taken";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("changed while it was copied"), std::string::npos) << e.what();
    }
    // Must come before join(), since the writer loops until it sees the flag.
    done = true;
    writer.join();
    EXPECT_EQ(readAll(wf.folder().path("Data/Morvanta.DAT")), dayFile(kOneReport, 1, 100));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wf / "Data"), {}), 1);
}

TEST_F(DayFile, FirstDayFileHasNoPrevious) {
    const auto source = put("first.DAT", dayFile(kOneReport));
    StagedDayFile(wf.folder(), source).commit();
    EXPECT_TRUE(wf.exists("Data/Morvanta.DAT"));
    EXPECT_FALSE(wf.exists("Data/Morvanta.DAT.previous"));
}

TEST_F(DayFile, CopyNotCommittedLeavesNothing) {
    wf.write("Data/Morvanta.DAT", dayFile(kOneReport, 1, 1));
    { StagedDayFile staged(wf.folder(), put("next.DAT", dayFile(kOneReport, 1, 2))); }
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), dayFile(kOneReport, 1, 1));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(wf / "Data")) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(DayFile, PreviousNameTakenByAFolderFailsBeforeTheDayFileChanges) {
    wf.write("Data/Morvanta.DAT", dayFile(kOneReport, 1, 1));
    // The folder inside keeps this one from being empty, so neither renaming a file onto it nor a
    // plain rmdir can clear the name.
    std::filesystem::create_directories(wf / "Data/Morvanta.DAT.previous/inside");
    StagedDayFile staged(wf.folder(), put("next.DAT", dayFile(kOneReport, 1, 2)));
    EXPECT_THROW(staged.commit(), IoError);
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), dayFile(kOneReport, 1, 1));
}

TEST_F(DayFile, FullDiskFailsTheCopyAndLeavesTheDayFileAlone) {
    // A working folder on a small memory file system with room for the old day but not the new.
    const auto small = outside / "small";
    std::filesystem::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "mounting a memory file system is not permitted here: " << std::strerror(errno);
    // Destroyed when the test body ends, before TearDown() removes `outside`, which could not
    // delete a folder that is still a mount point.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    const WorkingFolder folder(small);
    // Created after the mount; made earlier, it would be hidden beneath the memory file system.
    std::filesystem::create_directories(small / "Data");
    const std::string old = dayFile(kOneReport, 1, 1);
    FILE* f = std::fopen((small / "Data/Morvanta.DAT").c_str(), "wb");
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);

    // 81920 + 28 bytes pad to 21 blocks, as the header says, against 65536 bytes of room. The
    // marker at the end keeps the file acceptable, so only the lack of space can fail it.
    const auto source = put("big.DAT", dayFile(std::string(80 * 1024, 'x') + kOneReport, 21, 2));
    try {
        StagedDayFile staged(folder, source);
        staged.commit();
        FAIL() << "the copy fitted";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readAll(small / "Data/Morvanta.DAT"), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(small / "Data")) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace morvanta
