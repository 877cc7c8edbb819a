// SPDX-License-Identifier: MIT
// Crash safety of the real program: a day's run (start-up, a user's step, the close) is first
// recorded operation by operation, then repeated once per chosen operation with SIGKILL in its
// place. After every kill the report text and the options file must each be whole, the old or
// the new, and a fresh start and close of the real program must give back every report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/PrivateCups.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/SampleDay.h"

namespace morvanta::test {
namespace {

struct Scenario {
    const char* label;
    bool realProgram;                // the program closed by SIGTERM, or the driver with steps
    std::vector<std::string> steps;  // "{scratch}" stands for the day's scratch step
};

// Names the scenario in test listings.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.label; }

class CrashSafety : public ::testing::TestWithParam<Scenario> {};

std::vector<std::string> argsFor(const Scenario& scenario, const SampleDay& day, const Profile& profile) {
    if (scenario.realProgram) return {MORVANTA_PROGRAM};
    std::vector<std::string> args{MORVANTA_DRIVE, profile.folder().string()};
    for (const auto& step : scenario.steps) args.push_back(step == "{scratch}" ? day.scratchStep : step);
    return args;
}

TEST_P(CrashSafety, EveryKillLeavesWholeFilesAndLosesNoReport) {
    const Scenario& scenario = GetParam();
    const SampleDay& day = SampleDay::get({MORVANTA_SAMPLE_DAY_TOOL, MORVANTA_PROGRAM, MORVANTA_DRIVE});
    TempDir work("morvanta-crash");

    // The run without a kill: its operations, and the files as it leaves them.
    Profile recorded(work.path() / "recorded");
    day.copyTo(recorded);
    const auto log = work.path() / "recorded.log";
    RunPlan plan{argsFor(scenario, day, recorded), recorded.env(), scenario.realProgram};
    plan.env.push_back({"LD_PRELOAD", MORVANTA_SHIM});
    plan.env.push_back({"MORVANTA_SHIM_ROOT", recorded.folder().string()});
    plan.env.push_back({"MORVANTA_SHIM_LOG", log.string()});
    const RunResult clean = runProcess(plan);
    ASSERT_TRUE(clean.exited(0)) << clean.describe() << "\n" << clean.output;
    if (!scenario.realProgram) {
        ASSERT_EQ(clean.output.find("error:"), std::string::npos) << clean.output;
        ASSERT_NE(clean.output.find("closed"), std::string::npos) << clean.output;
    }
    const DayFiles before = DayFiles::of(day.profile());
    const DayFiles after = DayFiles::of(recorded);
    const std::vector<FileOperation> operations = readOperationLog(log, recorded.folder());
    // The start-up is the same in every run; the real program's run covers it.
    std::vector<FileOperation> chosen;
    for (const auto& op : operations)
        if (scenario.realProgram || op.phase != "startup") chosen.push_back(op);
    const std::vector<std::size_t> points = chooseKillPoints(chosen);
    ASSERT_FALSE(points.empty());

    std::map<std::string, int> triedByPhase;
    std::set<std::string> temporaries;  // left by a killed replacement until that file is next replaced
    for (const std::size_t point : points) {
        const FileOperation& op = operations[point - 1];
        SCOPED_TRACE("kill at operation " + std::to_string(point) + " (" + op.phase + ": " + op.kind + " " + op.file +
                     ")");
        Profile killed(work.path() / ("kill-" + std::to_string(point)));
        day.copyTo(killed);
        RunPlan kill{argsFor(scenario, day, killed), killed.env(), scenario.realProgram};
        kill.env.push_back({"LD_PRELOAD", MORVANTA_SHIM});
        kill.env.push_back({"MORVANTA_SHIM_ROOT", killed.folder().string()});
        kill.env.push_back({"MORVANTA_SHIM_KILL_AT", std::to_string(point)});
        const RunResult result = runProcess(kill);
        ASSERT_TRUE(result.killed()) << "the run " << result.describe() << "\n" << result.output;
        ++triedByPhase[op.phase];

        // Each file the user cares about is the old one or the new one, whole.
        const DayFiles state = DayFiles::of(killed);
        EXPECT_TRUE(state.text == before.text || state.text == after.text)
            << "Morvanta.TXT is neither the old nor the new text (" << state.text.size() << " bytes; old "
            << before.text.size() << ", new " << after.text.size() << ")";
        EXPECT_TRUE(state.options == before.options || state.options == after.options)
            << "the options file is neither the old nor the new one:\n"
            << state.options;
        for (const auto& [name, bytes] : state.archives) {
            const bool old = before.archives.count(name) && before.archives.at(name) == bytes;
            const bool fresh = after.archives.count(name) && after.archives.at(name) == bytes;
            EXPECT_TRUE(old || fresh) << "the archive " << name << " is neither the old nor the new one";
        }
        for (const auto& [name, bytes] : before.archives)
            EXPECT_TRUE(state.archives.count(name)) << "lost archive " << name;

        // The program starts again on what the kill left and closes cleanly; the report text
        // comes back with every report it held.
        RunPlan restart{{MORVANTA_PROGRAM}, killed.env(), true};
        const RunResult again = runProcess(restart);
        ASSERT_TRUE(again.exited(0)) << "the restart " << again.describe() << "\n" << again.output;
        const DayFiles restarted = DayFiles::of(killed);
        EXPECT_EQ(reportNames(restarted.text), reportNames(state.text)) << "reports were lost";
        EXPECT_TRUE(restarted.text == state.text) << "the restart changed the report text";
        EXPECT_TRUE(wholeOptionsFile(restarted.options)) << restarted.options;
        EXPECT_EQ(restarted.strayFiles, std::vector<std::string>{}) << "files left beside the report text";
        temporaries.insert(restarted.temporaries.begin(), restarted.temporaries.end());
        if (HasFailure()) break;  // the first kill point that fails tells enough
        std::filesystem::remove_all(killed.base());
    }

    std::ostringstream tried;
    for (const auto& [phase, count] : triedByPhase) tried << " " << phase << ": " << count;
    RecordProperty("kill_points", static_cast<int>(points.size()));
    std::ostringstream left;
    for (const auto& name : temporaries) left << " " << name;
    std::printf("[ kill points ] %s: %zu of %zu operations;%s; temporary files left after a restart:%s\n",
                scenario.label, points.size(), operations.size(), tried.str().c_str(),
                temporaries.empty() ? " none" : left.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashSafety,
                         ::testing::Values(Scenario{"ProgramStartAndClose", true, {}},
                                           Scenario{"ScratchThenClose", false, {"{scratch}", "close"}},
                                           Scenario{"ArchiveLoadThenClose", false, {"load:DAY2.TXT", "close"}},
                                           Scenario{"ArchiveSaveThenClose", false, {"save:DAY3.TXT", "close"}}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.label); });

// A file that holds the user's work is on the disk before the program goes on: its data is
// synced before the file is renamed into place, and its folder before anything else changes
// there. What the start-up cuts is made again from the report text, and is not synced.
TEST(Durability, TheUsersWorkIsOnTheDiskBeforeTheProgramGoesOn) {
    PrivateCups cups;
    cups.addRawQueue("laser");
    cups.setDefault("laser");
    const SampleDay& day = SampleDay::get({MORVANTA_SAMPLE_DAY_TOOL, MORVANTA_PROGRAM, MORVANTA_DRIVE});
    TempDir work("morvanta-durable");
    Profile profile(work.path() / "run");
    day.copyTo(profile);
    const auto log = work.path() / "run.log";
    RunPlan plan{{MORVANTA_DRIVE, profile.folder().string(), day.scratchStep, "print", "save:DAY3.TXT", "close"},
                 profile.env()};
    plan.env.push_back({"LD_PRELOAD", MORVANTA_SHIM});
    plan.env.push_back({"MORVANTA_SHIM_ROOT", profile.folder().string()});
    plan.env.push_back({"MORVANTA_SHIM_LOG", log.string()});
    const RunResult run = runProcess(plan);
    ASSERT_TRUE(run.exited(0)) << run.describe() << "\n" << run.output;
    ASSERT_EQ(run.output.find("error:"), std::string::npos) << run.output;
    const std::vector<FileOperation> ops = readOperationLog(log, profile.folder());

    // The log names a file relative to the working folder, and the working folder by its path.
    auto folderOf = [&](const std::string& file) {
        const std::string parent = std::filesystem::path(file).parent_path().string();
        return parent.empty() ? profile.folder().string() : parent;
    };
    const std::string scratched = day.scratchStep.substr(8, day.scratchStep.rfind(':') - 8);
    const std::vector<std::pair<std::string, std::string>> userFiles = {
        {"scratch", scratched},    {"print", "Exec/Morvanta.JOB"}, {"save", "Archive/DAY3.TXT"},
        {"close", "Morvanta.TXT"}, {"close", "Exec/Morvanta.OPT"},
    };
    for (const auto& [phase, file] : userFiles) {
        SCOPED_TRACE(phase + ": " + file);
        const auto rename = std::find_if(ops.begin(), ops.end(), [&, &phase = phase, &file = file](const auto& op) {
            return op.phase == phase && op.kind == "rename" && op.file == file;
        });
        ASSERT_NE(rename, ops.end()) << "no rename to it";
        // The last thing done to the temporary, a hidden file beside the target, is its sync.
        const std::string hidden =
            (std::filesystem::path(file).parent_path() / ("." + std::filesystem::path(file).filename().string() + "."))
                .string();
        const auto last = std::find_if(std::make_reverse_iterator(rename), ops.rend(),
                                       [&](const auto& op) { return op.file.rfind(hidden, 0) == 0; });
        ASSERT_NE(last, ops.rend()) << "no temporary was written";
        EXPECT_EQ(last->kind, "sync") << "the temporary " << last->file << " was renamed unsynced";
        // The next thing done in its folder is the folder's sync.
        const auto next = std::find_if(rename + 1, ops.end(), [&, &file = file](const auto& op) {
            return folderOf(op.file) == folderOf(file) || op.file == folderOf(file);
        });
        ASSERT_NE(next, ops.end()) << "nothing after the rename";
        EXPECT_EQ(next->kind + " " + next->file, "sync " + folderOf(file));
    }
    for (const auto& op : ops) EXPECT_FALSE(op.phase == "startup" && op.kind == "sync") << op.file << " synced";
}

}  // namespace
}  // namespace morvanta::test
