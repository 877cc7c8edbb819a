// SPDX-License-Identifier: MIT
// The day the crash and full-disk tests start from, the files of a working folder that a user
// cares about, and the operation log of the file-operation shim.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ProcessRun.h"

namespace morvanta::test {

/// Made once per test program: the typical sample day decoded by the real program into
/// Morvanta.TXT (the data file then removed, so every start cuts that report text itself), an
/// options file, and an archive DAY2.TXT of the checked reports. Throws when a step fails.
class SampleDay {
public:
    /// The programs it is made with.
    struct Tools {
        std::string sampleDayTool;  ///< tools/make_sample_day
        std::string program;        ///< the program itself
        std::string drive;          ///< the window driver of tests/crash
    };
    /// The day, made by the first call with these tools.
    static const SampleDay& get(const Tools& tools);

    const Profile& profile() const { return profile_; }
    /// Copies the day's working folder into the (fresh) profile's.
    void copyTo(const Profile& target) const;

    /// The driver step that scratches the first horse of an odds table of an A report.
    std::string scratchStep;

private:
    explicit SampleDay(const Tools& tools);
    TempDir dir_;
    Profile profile_;
};

/// What a working folder holds of the user's: the report text, the options file, the archives,
/// and what lies beside them.
struct DayFiles {
    std::string text;
    std::string options;
    std::map<std::string, std::string> archives;
    /// Visible files of the working folder other than the report text, the schedule file and the
    /// scratch's temporary file: report files and print files that were not cleared away.
    std::vector<std::string> strayFiles;
    /// Temporary files a killed replacement leaves (hidden ones, and Morvanta.TMP).
    std::vector<std::string> temporaries;

    static DayFiles of(const Profile& profile) { return of(profile.folder()); }
    /// The same of a working folder or a copy of one.
    static DayFiles of(const std::filesystem::path& folder);
};

/// The report names of the marker lines of a report text, in order.
std::vector<std::string> reportNames(const std::string& text);

/// Four lines ending in CR LF, the last one two upper-case hexadecimal digits.
bool wholeOptionsFile(const std::string& bytes);

/// One operation of the shim's log.
struct FileOperation {
    std::size_t index;  ///< 1-based, as the shim counts
    std::string kind;   ///< open, write, truncate, rename, remove, sync
    std::string file;   ///< relative to the working folder
    int step;           ///< the driver's step it belongs to (0 the start-up), -1 for the program
    std::string phase;  ///< that step's name without its argument ("startup", "close", "program")
};

std::vector<FileOperation> readOperationLog(const std::filesystem::path& log, const std::filesystem::path& root);

/// The operations to kill at: every one but writes, and of each run of writes to one file the
/// first, the middle and the last.
std::vector<std::size_t> chooseKillPoints(const std::vector<FileOperation>& operations);

}  // namespace morvanta::test
