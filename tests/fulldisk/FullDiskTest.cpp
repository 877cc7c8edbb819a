// SPDX-License-Identifier: MIT
// Full disks and failing writes: a day's start-up, print job, archive save and close are run
// through the real main window while the disk fills up at each chosen file operation (the
// file-operation shim), and on a small memory file system that really runs out of space. Every
// failure shows one clear error box, the program keeps running, a close after space is freed
// succeeds, and nothing the user had is lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "tests/support/ProcessRun.h"
#include "tests/support/SampleDay.h"
#include "tests/support/PrivateCups.h"

namespace morvanta::test {
namespace {

// Output mode 6 (PCL, layout H): the print job writes the print file and the PCL file.
constexpr const char* kPclOptions = "0000\r\nAXEB\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\n67\r\n";
constexpr const char* kNoSpace = "No space left on device";

// What the driver reported, step by step.
struct StepReport {
    std::string name;
    std::vector<std::string> boxes;
    std::vector<std::string> closes;  // "closed" or "still open"
};

struct DriveReport {
    std::vector<StepReport> steps;  // index 0 is the start-up
    bool done = false;
};

DriveReport parseDrive(const std::string& output) {
    DriveReport report;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("step ", 0) == 0) {
            std::istringstream fields(line.substr(5));
            std::size_t index = 0;
            std::string name;
            fields >> index >> name;
            report.steps.resize(index + 1);
            report.steps[index].name = name;
        } else if (report.steps.empty()) {
            continue;
        } else if (line.rfind("error: ", 0) == 0) {
            report.steps.back().boxes.push_back(line.substr(7));
        } else if (line == "closed" || line == "still open") {
            report.steps.back().closes.push_back(line);
        } else if (line == "done") {
            report.done = true;
        }
    }
    return report;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A private print server with a raw queue as its default, for the PRINT step.
PrivateCups& printServer() {
    static PrivateCups cups;
    static const bool ready = [] {
        cups.addRawQueue("laser");
        cups.setDefault("laser");
        return true;
    }();
    (void)ready;
    return cups;
}

std::vector<std::string> driveArgs(const Profile& profile, const std::vector<std::string>& steps) {
    std::vector<std::string> args{MORVANTA_DRIVE, profile.folder().string()};
    args.insert(args.end(), steps.begin(), steps.end());
    return args;
}

// The real program started on what a run left, and closed: it must close cleanly and give back
// the day's report text.
void expectCleanRestart(const Profile& profile, const std::string& text) {
    const RunResult again = runProcess({{MORVANTA_PROGRAM}, profile.env(), true});
    ASSERT_TRUE(again.exited(0)) << "the restart " << again.describe() << "\n" << again.output;
    const DayFiles files = DayFiles::of(profile);
    EXPECT_TRUE(files.text == text) << "the report text changed (" << files.text.size() << " bytes, not " << text.size()
                                    << ")";
    EXPECT_TRUE(wholeOptionsFile(files.options)) << files.options;
    EXPECT_EQ(files.strayFiles, std::vector<std::string>{});
}

// ---- every failing write -----------------------------------------------------------------------

TEST(FullDisk, EveryWriteThatFindsTheDiskFullShowsOneBoxAndLosesNothing) {
    printServer();
    const SampleDay& day = SampleDay::get({MORVANTA_SAMPLE_DAY_TOOL, MORVANTA_PROGRAM, MORVANTA_DRIVE});
    TempDir work("morvanta-fulldisk");
    // The folder is copied while the disk is still full, before space is freed.
    const std::filesystem::path middle = work.path() / "middle";
    const std::vector<std::string> steps{"print", "save:DAY3.TXT", "close", "copy:" + middle.string(), "heal", "close"};
    const std::size_t heal = 5;  // index of the heal step (the start-up is step 0)

    auto prepare = [&](const std::string& name) {
        Profile profile(work.path() / name);
        day.copyTo(profile);
        writeFile(profile.folder() / "Exec" / "Morvanta.OPT", kPclOptions);
        return profile;
    };

    // The run with space enough: no error box, and what it leaves.
    const Profile recorded = prepare("recorded");
    const DayFiles before = DayFiles::of(recorded);
    RunPlan plan{driveArgs(recorded, steps), recorded.env()};
    plan.env.push_back({"LD_PRELOAD", MORVANTA_SHIM});
    plan.env.push_back({"MORVANTA_SHIM_ROOT", recorded.folder().string()});
    plan.env.push_back({"MORVANTA_SHIM_LOG", (work.path() / "recorded.log").string()});
    const RunResult clean = runProcess(plan);
    ASSERT_TRUE(clean.exited(0)) << clean.describe() << "\n" << clean.output;
    const DriveReport cleanReport = parseDrive(clean.output);
    ASSERT_TRUE(cleanReport.done) << clean.output;
    for (const auto& step : cleanReport.steps) ASSERT_EQ(step.boxes, std::vector<std::string>{}) << step.name;
    const DayFiles after = DayFiles::of(recorded);
    ASSERT_TRUE(after.archives.count("DAY3.TXT"));
    std::filesystem::remove_all(middle);

    // Every operation that needs space, but of a run of writes to one file only the first,
    // the middle and the last.
    const auto operations = readOperationLog(work.path() / "recorded.log", recorded.folder());
    std::vector<std::size_t> points;
    for (const std::size_t point : chooseKillPoints(operations)) {
        const FileOperation& op = operations[point - 1];
        if (op.kind != "remove" && op.step >= 0 && static_cast<std::size_t>(op.step) < heal) points.push_back(point);
    }
    ASSERT_FALSE(points.empty());

    std::map<std::string, int> tried;
    for (const std::size_t point : points) {
        const FileOperation& op = operations[point - 1];
        SCOPED_TRACE("disk full from operation " + std::to_string(point) + " (" + op.phase + ": " + op.kind + " " +
                     op.file + ")");
        const Profile full = prepare("full-" + std::to_string(point));
        RunPlan run{driveArgs(full, steps), full.env()};
        run.env.push_back({"LD_PRELOAD", MORVANTA_SHIM});
        run.env.push_back({"MORVANTA_SHIM_ROOT", full.folder().string()});
        run.env.push_back({"MORVANTA_SHIM_FAIL_FROM", std::to_string(point)});
        const RunResult result = runProcess(run);
        ++tried[op.phase];

        // The program kept running to the end; the step that met the full disk showed one box
        // naming the reason, each later step at most one, and none once space was freed.
        ASSERT_TRUE(result.exited(0)) << result.describe() << "\n" << result.output;
        const DriveReport report = parseDrive(result.output);
        ASSERT_TRUE(report.done) << result.output;
        ASSERT_EQ(report.steps.size(), steps.size() + 1) << result.output;
        const auto failing = static_cast<std::size_t>(op.step);
        for (std::size_t s = 0; s < report.steps.size(); ++s) {
            const auto& boxes = report.steps[s].boxes;
            if (s < failing || s >= heal)
                EXPECT_EQ(boxes, std::vector<std::string>{}) << "step " << report.steps[s].name;
            else if (s == failing)
                EXPECT_EQ(boxes.size(), 1u) << "step " << report.steps[s].name << "\n" << result.output;
            else
                EXPECT_LE(boxes.size(), 1u) << "step " << report.steps[s].name << "\n" << result.output;
            for (const auto& box : boxes) EXPECT_NE(box.find(kNoSpace), std::string::npos) << box;
        }
        EXPECT_EQ(report.steps.back().closes, std::vector<std::string>{"closed"}) << result.output;

        // Nothing the user had is lost, while the disk is full or after space was freed.
        const DayFiles inTheMiddle = DayFiles::of(middle);
        EXPECT_TRUE(inTheMiddle.text == before.text) << "with the disk full the report text is "
                                                     << inTheMiddle.text.size() << " bytes, not " << before.text.size();
        EXPECT_TRUE(inTheMiddle.options == before.options || inTheMiddle.options == after.options)
            << inTheMiddle.options;
        EXPECT_EQ(inTheMiddle.archives.at("DAY2.TXT"), before.archives.at("DAY2.TXT"));
        if (inTheMiddle.archives.count("DAY3.TXT")) {
            EXPECT_EQ(inTheMiddle.archives.at("DAY3.TXT"), after.archives.at("DAY3.TXT"));
        }
        std::filesystem::remove_all(middle);
        const DayFiles state = DayFiles::of(full);
        EXPECT_TRUE(state.text == before.text) << "the report text changed (" << state.text.size() << " bytes)";
        EXPECT_TRUE(state.options == before.options || state.options == after.options) << state.options;
        EXPECT_EQ(state.archives.at("DAY2.TXT"), before.archives.at("DAY2.TXT"));
        if (state.archives.count("DAY3.TXT")) {
            EXPECT_EQ(state.archives.at("DAY3.TXT"), after.archives.at("DAY3.TXT"));
        }
        expectCleanRestart(full, before.text);
        if (HasFailure()) break;
        std::filesystem::remove_all(full.base());
    }

    std::ostringstream summary;
    for (const auto& [phase, count] : tried) summary << " " << phase << ": " << count;
    RecordProperty("failing_write_points", static_cast<int>(points.size()));
    std::printf("[ failing writes ] %zu of %zu operations;%s\n", points.size(), operations.size(),
                summary.str().c_str());
}

// ---- a file system that really fills up --------------------------------------------------------

struct SmallDisk {
    const char* label;
    bool startupFits;  // space for the start-up, but not for joining the report text again
};

void PrintTo(const SmallDisk& disk, std::ostream* out) { *out << disk.label; }

class SmallFileSystem : public ::testing::TestWithParam<SmallDisk> {
protected:
    void TearDown() override {
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }

    // Mounts a memory file system of `bytes` as the profile's VelmoorData folder.
    bool mountSmall(const Profile& profile, std::size_t bytes) {
        mount_ = (profile.base() / "VelmoorData").string();
        std::filesystem::create_directories(mount_);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            reason_ = std::strerror(errno);
            return false;
        }
        mounted_ = true;
        return true;
    }

    // Removed after TearDown has unmounted the small file system inside it.
    TempDir work_{"morvanta-smalldisk"};
    std::string mount_;
    std::string reason_;
    bool mounted_ = false;
};

std::size_t freeBytes(const std::filesystem::path& path) {
    struct statvfs st {};
    ::statvfs(path.c_str(), &st);
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
}

// Fills the file system of `path` up to `keep` free bytes with the file `path`.
void fillUpTo(const std::filesystem::path& path, std::size_t keep) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, '\0');
    while (freeBytes(path) > keep + block.size())
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
    ::close(fd);
}

TEST_P(SmallFileSystem, RunningOutOfSpaceShowsOneBoxAndLosesNothing) {
    const SmallDisk& disk = GetParam();
    const SampleDay& day = SampleDay::get({MORVANTA_SAMPLE_DAY_TOOL, MORVANTA_PROGRAM, MORVANTA_DRIVE});
    const std::filesystem::path& work = work_.path();
    const Profile profile(work / "p");
    const std::string text = fileBytes(day.profile().folder() / "Morvanta.TXT");
    if (!mountSmall(profile, 16 * text.size()))
        GTEST_SKIP() << "mounting a memory file system is not permitted here: " << reason_;
    const Profile mounted(work / "p");  // the working folder again, now on the small file system
    day.copyTo(mounted);
    const DayFiles before = DayFiles::of(mounted);
    const std::filesystem::path filler = mounted.base() / "VelmoorData" / "filler";

    // What the start-up takes: measured by one start without a close.
    const std::size_t spare = freeBytes(filler.parent_path());
    const RunResult measure = runProcess({driveArgs(mounted, {}), mounted.env()});
    ASSERT_TRUE(measure.exited(0)) << measure.output;
    const std::size_t startup = spare - freeBytes(filler.parent_path());
    // Undo that start: its report files go, the report text stays as it was.
    const RunResult undo = runProcess({driveArgs(mounted, {"close"}), mounted.env()});
    ASSERT_TRUE(undo.exited(0)) << undo.output;
    ASSERT_TRUE(DayFiles::of(mounted).text == before.text);

    // Room for a third of the start-up, or for the start-up and a third of the report text.
    fillUpTo(filler, disk.startupFits ? startup + text.size() / 3 : startup / 3);
    const std::filesystem::path middle = work / "middle";
    RunPlan run{driveArgs(mounted, {"close", "copy:" + middle.string(), "heal", "close"}), mounted.env()};
    run.env.push_back({"MORVANTA_DRIVE_HEAL", filler.string()});
    const RunResult result = runProcess(run);
    ASSERT_TRUE(result.exited(0)) << result.describe() << "\n" << result.output;
    const DriveReport report = parseDrive(result.output);
    ASSERT_TRUE(report.done) << result.output;
    ASSERT_EQ(report.steps.size(), 5u) << result.output;

    const auto& startupBoxes = report.steps[0].boxes;
    const auto& closeBoxes = report.steps[1].boxes;
    if (disk.startupFits) {
        EXPECT_EQ(startupBoxes, std::vector<std::string>{}) << result.output;
        EXPECT_EQ(closeBoxes.size(), 1u) << result.output;
        EXPECT_EQ(report.steps[1].closes, std::vector<std::string>{"still open"});
    } else {
        EXPECT_EQ(startupBoxes.size(), 1u) << result.output;
        EXPECT_LE(closeBoxes.size(), 1u) << result.output;
    }
    for (const auto* boxes : {&startupBoxes, &closeBoxes})
        for (const auto& box : *boxes) EXPECT_NE(box.find(kNoSpace), std::string::npos) << box;
    EXPECT_EQ(report.steps[4].boxes, std::vector<std::string>{}) << result.output;
    EXPECT_EQ(report.steps[4].closes, std::vector<std::string>{"closed"}) << result.output;

    const DayFiles inTheMiddle = DayFiles::of(middle);
    EXPECT_TRUE(inTheMiddle.text == before.text)
        << "with the disk full the report text is " << inTheMiddle.text.size() << " bytes, not " << before.text.size();
    EXPECT_TRUE(wholeOptionsFile(inTheMiddle.options)) << inTheMiddle.options;
    EXPECT_EQ(inTheMiddle.archives, before.archives);
    const DayFiles state = DayFiles::of(mounted);
    EXPECT_TRUE(state.text == before.text) << "the report text changed (" << state.text.size() << " bytes)";
    EXPECT_TRUE(wholeOptionsFile(state.options)) << state.options;
    EXPECT_EQ(state.archives, before.archives);
    expectCleanRestart(mounted, before.text);
}

INSTANTIATE_TEST_SUITE_P(Disks, SmallFileSystem,
                         ::testing::Values(SmallDisk{"StartUpRunsOutOfSpace", false},
                                           SmallDisk{"CloseRunsOutOfSpace", true}),
                         [](const ::testing::TestParamInfo<SmallDisk>& info) { return std::string(info.param.label); });

// ---- a data file whose header lies ------------------------------------------------------------

// 8 KB: a header that claims `blocks` blocks, then one block of 682 short marker lines. Every
// missing block repeats that one, so the text would name millions of reports.
std::string floodFile(unsigned blocks) {
    std::string text;
    for (int i = 0; text.size() + 6 <= 4096; ++i) {
        char line[8];
        std::snprintf(line, sizeof line, "\x0C@A%02d\n", i % 100);
        text += line;
    }
    text.resize(4096, '\n');
    std::string out(4096, '\0');
    out[0] = static_cast<char>(blocks & 0xFF);
    out[1] = static_cast<char>(blocks >> 8);
    out[2] = 1;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(static_cast<char>(~((b >> 4) | (b << 4)) & 0xFF));
    }
    return out;
}

enum class FloodEnd {
    Refused,         // more blocks than a race day has: refused from the header, nothing written
    TextDoesNotFit,  // the decoded text would not fit: nothing written
    FilesDoNotFit,   // the text fits and stands, the report files run out of room
};

struct FloodDisk {
    const char* label;
    const char* options;  // of the memory file system; none: the ordinary disk the tests run on
    unsigned blocks;
    FloodEnd end;
};

void PrintTo(const FloodDisk& disk, std::ostream* out) { *out << disk.label; }

class FloodFile : public ::testing::TestWithParam<FloodDisk> {
protected:
    void TearDown() override {
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }
    TempDir work_{"morvanta-flood"};
    std::string mount_;
    bool mounted_ = false;
};

// The day's start-up stops with one error box instead of filling the file system; the window
// opens, the close is clean, and nothing of the day is left but the decoded text when it fitted.
TEST_P(FloodFile, StopsWithOneBoxAndLeavesNothingBehind) {
    const FloodDisk& disk = GetParam();
    const Profile profile(work_.path() / "p");
    if (disk.options) {
        mount_ = (profile.base() / "VelmoorData").string();
        std::filesystem::create_directories(mount_);
        if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, disk.options) != 0)
            GTEST_SKIP() << "mounting a memory file system is not permitted here: " << std::strerror(errno);
        mounted_ = true;
    }
    const Profile mounted(work_.path() / "p");
    writeFile(mounted.folder() / "Data" / "Morvanta.DAT", floodFile(disk.blocks));
    struct statvfs before {};
    ASSERT_EQ(::statvfs(mounted.folder().c_str(), &before), 0);
    const auto start = std::chrono::steady_clock::now();
    const RunResult result =
        runProcess({driveArgs(mounted, {"close"}), mounted.env(), false, std::chrono::seconds(300)});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result.exited(0)) << result.describe() << "\n" << result.output;
    const DriveReport report = parseDrive(result.output);
    ASSERT_TRUE(report.done) << result.output;
    ASSERT_EQ(report.steps.size(), 2u) << result.output;
    ASSERT_EQ(report.steps[0].boxes.size(), 1u) << result.output;
    const std::string& box = report.steps[0].boxes[0];
    switch (disk.end) {
    case FloodEnd::Refused:
        EXPECT_NE(box.find("Morvanta.DAT"), std::string::npos) << box;
        EXPECT_NE(box.find("claims " + std::to_string(disk.blocks) + " blocks"), std::string::npos) << box;
        // The whole program, start to close: the refusal itself takes no time at all.
        EXPECT_LT(took, std::chrono::seconds(10));
        break;
    case FloodEnd::TextDoesNotFit:
        EXPECT_NE(box.find(kNoSpace), std::string::npos) << box;
        EXPECT_NE(box.find("Morvanta.DAT"), std::string::npos) << box;
        break;
    case FloodEnd::FilesDoNotFit:
        EXPECT_NE(box.find(kNoSpace), std::string::npos) << box;
        EXPECT_NE(box.find("Morvanta.TXT"), std::string::npos) << box;
        break;
    }
    EXPECT_EQ(report.steps[1].boxes, std::vector<std::string>{}) << result.output;
    EXPECT_EQ(report.steps[1].closes, std::vector<std::string>{"closed"}) << result.output;

    // What is left: the start-up's own files, the decoded text when it fitted, nothing else.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(mounted.folder()))
        left.push_back(std::filesystem::relative(e.path(), mounted.folder()).string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"Archive",           "Data",
                                      "Data/Morvanta.DAT", "Exec",
                                      "Exec/Morvanta.OPT", "Help",
                                      "Help/A-Report.HLP", "Help/B-Report.HLP",
                                      "Help/E-Report.HLP", "Help/X-Report.HLP",
                                      "SimoDump.Lst"};
    const bool textFits = disk.end == FloodEnd::FilesDoNotFit;
    if (textFits) {
        // The text stands, and so does the note of the data file it came from.
        expected.push_back("Morvanta.TXT");
        expected.push_back("Exec/Morvanta.SRC");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    if (textFits) {
        EXPECT_EQ(std::filesystem::file_size(mounted.folder() / "Morvanta.TXT"), std::uintmax_t{disk.blocks} * 4096u);
    }
    // A memory file system of its own counts every file the run left anywhere on it.
    if (mounted_) {
        struct statvfs after {};
        ASSERT_EQ(::statvfs(mounted.folder().c_str(), &after), 0);
        EXPECT_GT(after.f_favail, before.f_favail - 20) << "files were left on the file system";
    }
}

// 65,535 blocks are more than a race day has; 50,000 are not, and meet the room left.
INSTANTIATE_TEST_SUITE_P(
    Disks, FloodFile,
    ::testing::Values(FloodDisk{"MoreThanARaceDayOnAnOrdinaryDisk", nullptr, 65535, FloodEnd::Refused},
                      FloodDisk{"TextDoesNotFit", "size=64m,nr_inodes=4000", 50000, FloodEnd::TextDoesNotFit},
                      FloodDisk{"ReportFilesDoNotFit", "size=2g,nr_inodes=4000", 50000, FloodEnd::FilesDoNotFit}),
    [](const ::testing::TestParamInfo<FloodDisk>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morvanta::test
