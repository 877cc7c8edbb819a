// SPDX-License-Identifier: MIT
// A user's day through the real main window in a working folder someone else can write to:
// links to files outside the folder and named pipes stand at the names the start-up, PRINT, a
// scratch edit, an archive save and the close write, and at the names their temporary files
// used to have. Nothing outside is written, nothing blocks, every step succeeds, and the job
// reaches the printer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/support/ProcessRun.h"
#include "tests/support/SampleDay.h"
#include "tests/support/PrivateCups.h"

namespace morvanta::test {
namespace {

// Output mode 6 (PCL, layout H): the job writes the print file and the PCL file.
constexpr const char* kPclOptions = "0000\r\nAXEB\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\n67\r\n";
const std::string kOutside = "not the program's\n";

bool isLink(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isPlainFile(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

TEST(PlantedRun, EveryStepWritesFilesOfItsOwn) {
    PrivateCups cups;
    const auto out = cups.addRawQueue("laser");
    cups.setDefault("laser");
    const SampleDay& day = SampleDay::get({MORVANTA_SAMPLE_DAY_TOOL, MORVANTA_PROGRAM, MORVANTA_DRIVE});
    TempDir work("morvanta-planted");
    const Profile profile(work.path() / "p");
    day.copyTo(profile);
    const auto w = profile.folder();
    std::ofstream(w / "Exec" / "Morvanta.OPT", std::ios::binary) << kPclOptions;

    // "scratch:ENTRY:LINE": the report the scratch edit replaces.
    const std::string scratched = day.scratchStep.substr(8, day.scratchStep.rfind(':') - 8);
    const std::vector<std::string> links = {".Morvanta.TXT.partial",      "Exec/.Morvanta.OPT.partial",
                                            "Help/.A-Report.HLP.partial", ".SimoDump.Lst.partial",
                                            "." + scratched + ".partial", "Exec/.Morvanta.JOB.partial",
                                            "Archive/.DAY1.TXT.partial",  "Morvanta.PRN",
                                            "Help/B-Report.HLP"};
    std::map<std::string, std::filesystem::path> targets;
    for (const auto& name : links) {
        std::string flat = name;
        for (char& c : flat)
            if (c == '/') c = '_';
        targets[name] = work.path() / ("outside" + flat);
        std::ofstream(targets[name], std::ios::binary) << kOutside;
        std::filesystem::remove(w / name);
        std::filesystem::create_symlink(targets[name], w / name);
    }
    // Pipes where opening the file to write it would block for good.
    for (const char* name : {"Morvanta.PCL", "Morvanta.TMP", "Help/.E-Report.HLP.partial"}) {
        std::filesystem::remove(w / name);
        ASSERT_EQ(::mkfifo((w / name).c_str(), 0644), 0) << name;
    }

    RunPlan plan{{MORVANTA_DRIVE, w.string(), "print", day.scratchStep, "save:DAY1.TXT", "close"}, profile.env()};
    plan.env.push_back({"CUPS_SERVER", cups.socket()});
    plan.timeout = std::chrono::seconds(60);
    const RunResult result = runProcess(plan);
    ASSERT_TRUE(result.exited(0)) << result.describe() << "\n" << result.output;
    EXPECT_EQ(result.output.find("error:"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("closed"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("done"), std::string::npos) << result.output;

    for (const auto& [name, target] : targets) {
        std::ifstream in(target, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, kOutside) << "written through the link at " << name;
    }
    // The job reached the printer, and its files are gone, with what stood at their names.
    EXPECT_EQ(PrivateCups::waitForJobs(out, 1).size(), 1u);
    for (const char* name : {"Morvanta.PRN", "Morvanta.PCL", "Morvanta.TMP"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(w / name))) << name << " stayed";
    EXPECT_TRUE(isPlainFile(w / "Archive" / "DAY1.TXT"));
    EXPECT_TRUE(isPlainFile(w / "Help" / "B-Report.HLP"));
    EXPECT_TRUE(isPlainFile(w / "Exec" / "Morvanta.JOB"));
    EXPECT_TRUE(isPlainFile(w / "Morvanta.TXT"));
    const DayFiles files = DayFiles::of(profile);
    EXPECT_TRUE(wholeOptionsFile(files.options)) << files.options;
    EXPECT_EQ(reportNames(files.text), reportNames(DayFiles::of(day.profile()).text));
    EXPECT_NE(files.text, DayFiles::of(day.profile()).text) << "the scratch edit did not reach the report text";
    for (const auto& name : links)
        if (name.front() == '.' || name.find("/.") != std::string::npos) EXPECT_TRUE(isLink(w / name)) << name;
}

}  // namespace
}  // namespace morvanta::test
