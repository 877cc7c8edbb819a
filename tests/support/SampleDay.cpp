// SPDX-License-Identifier: MIT
// The sample day of the crash and full-disk tests, the user's files of a working folder, and
// the shim's operation log.
#include "tests/support/SampleDay.h"

#include "tests/support/ReportMarker.h"
#include "tests/support/TempWorkingFolder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvanta::test {
namespace {

// Line 3 short of its 31 characters, so every load and save shows in the file.
constexpr const char* kOptions = "0000\r\nAXEB\r\nABCDEFGHIJKLMNOPQRSTUVWXY\r\n27\r\n";
// Compared at offset 69 of a line, its two 0xC2 bytes fall on offsets 71 and 76, the same offsets
// at which the line below must have a '.'.
constexpr const char* kOddsBorder = "\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC2\xC4";

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void require(const RunResult& result, const std::string& what) {
    if (!result.exited(0)) throw std::runtime_error(what + " " + result.describe() + ":\n" + result.output);
}

}  // namespace

// Only the first successful call uses its `tools`; later calls get the same day whatever they
// pass. If the constructor throws, the next call tries again.
const SampleDay& SampleDay::get(const Tools& tools) {
    static const SampleDay day(tools);
    return day;
}

// dir_ is declared before profile_ and so is built first, which matters because the profile's path
// lies inside it. The steps below depend on their order: each run works on the files the one
// before it left.
SampleDay::SampleDay(const Tools& tools) : dir_("morvanta-day"), profile_(dir_.path() / "day") {
    const auto folder = profile_.folder();
    require(runProcess({{tools.sampleDayTool, "--typical", (folder / "Data" / "Morvanta.DAT").string()}, {}}),
            "the sample-day tool");
    writeFile(folder / "Exec" / "Morvanta.OPT", kOptions);
    // The `true` asks for SIGTERM once the program handles it; without that the program would not
    // be told to close and the run would last until its timeout.
    require(runProcess({{tools.program}, profile_.env(), true}), "decoding the day in the program");
    std::filesystem::remove(folder / "Data" / "Morvanta.DAT");
    require(runProcess({{tools.drive, folder.string(), "save:DAY2.TXT", "close"}, profile_.env()}),
            "saving the archive");
    // Written again so that the day starts from these exact options, whatever the two runs above
    // made of the file.
    writeFile(folder / "Exec" / "Morvanta.OPT", kOptions);

    // The first odds line after an odds table's border in an A report.
    const std::vector<std::string> lines = crlfLines(fileBytes(folder / "Morvanta.TXT"));
    std::string report;
    std::size_t reportStart = 0;
    // An empty scratchStep means "not found yet", so the loop stops at the first match. The bound
    // leaves out the last line because each pass also reads the one after it.
    for (std::size_t i = 0; i + 1 < lines.size() && scratchStep.empty(); ++i) {
        const std::string name = MarkerName(lines[i]);
        if (!name.empty()) {
            report = name;
            reportStart = i;
        }
        const std::string& line = lines[i];
        const std::string& next = lines[i + 1];
        // The step holds at most 15 bytes of the report's name and the odds line's distance from
        // the marker line: with the marker at index 100 and the border at 140 the number is 141 -
        // 100 = 41.
        if (!report.empty() && report[0] == 'A' && line.size() == 80 && line.compare(69, 9, kOddsBorder) == 0 &&
            next.size() == 80 && next[71] == '.' && next[76] == '.')
            scratchStep = "scratch:" + report.substr(0, 15) + ":" + std::to_string(i + 1 - reportStart);
    }
    if (scratchStep.empty()) throw std::runtime_error("the sample day has no odds table in an A report");
}

// Files already in the target are overwritten where the day has the same name; others there are
// left alone.
void SampleDay::copyTo(const Profile& target) const {
    std::filesystem::copy(profile_.folder(), target.folder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Works in two passes: the Archive folder for the archives and its hidden files, then the whole
// tree for everything else. Archive must exist, as the directory iterator throws otherwise.
DayFiles DayFiles::of(const std::filesystem::path& folder) {
    DayFiles files;
    files.text = fileBytes(folder / "Morvanta.TXT");
    files.options = fileBytes(folder / "Exec" / "Morvanta.OPT");
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Archive")) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.')
            files.temporaries.push_back("Archive/" + name);
        else
            files.archives[name] = fileBytes(entry.path());
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        if (name[0] == '.') {
            // The first pass has already listed the hidden files of Archive; without this test
            // they would appear twice.
            if (relative.rfind("Archive/", 0) != 0) files.temporaries.push_back(relative);
        } else if (entry.path().parent_path() == folder) {
            // Only files directly in the working folder reach this point, so visible files in
            // subfolders are not reported as stray.
            if (name == "Morvanta.TMP")
                files.temporaries.push_back(name);
            else if (name != "Morvanta.TXT" && name != "SimoDump.LST" && name != "SimoDump.Lst")
                files.strayFiles.push_back(name);
        }
    }
    return files;
}

std::vector<std::string> reportNames(const std::string& text) {
    std::vector<std::string> names;
    for (const auto& line : crlfLines(text)) {
        std::string name = MarkerName(line);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

bool wholeOptionsFile(const std::string& bytes) {
    const std::vector<std::string> lines = crlfLines(bytes);
    // crlfLines also returns a last line that lacks its CR LF, so four lines alone do not prove
    // the file complete; the final two bytes are checked separately.
    if (lines.size() != 4 || bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return false;
    const std::string& settings = lines[3];
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return settings.size() == 2 && hex(settings[0]) && hex(settings[1]);
}

std::vector<FileOperation> readOperationLog(const std::filesystem::path& log, const std::filesystem::path& root) {
    std::vector<FileOperation> operations;
    std::ifstream in(log);
    std::string line;
    // These values hold until the first mark line, so a log without marks is put down to the
    // program as a whole.
    int step = -1;
    std::string phase = "program";
    const std::string prefix = root.string() + "/";
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "mark") {  // "mark N NAME[:ARGUMENT]"
            std::string name;
            fields >> step >> name;
            // "save:DAY2.TXT" becomes "save"; a name without a colon is kept whole.
            phase = name.substr(0, name.find(':'));
            continue;
        }
        FileOperation op;
        op.index = std::stoul(first);
        fields >> op.kind;
        // The rest of the line is the path, so a path with spaces stays in one piece.
        std::getline(fields >> std::ws, op.file);
        // A path outside `root` keeps its full form.
        if (op.file.rfind(prefix, 0) == 0) op.file.erase(0, prefix.size());
        op.step = step;
        op.phase = phase;
        // The indexes must run 1, 2, 3 and so on, with mark lines not counted, so a lost or
        // repeated entry throws here instead of shifting the kill points.
        if (op.index != operations.size() + 1) throw std::runtime_error("the operation log skips at " + line);
        operations.push_back(std::move(op));
    }
    return operations;
}

std::vector<std::size_t> chooseKillPoints(const std::vector<FileOperation>& operations) {
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i < operations.size();) {
        if (operations[i].kind != "write") {
            points.push_back(operations[i].index);
            ++i;
            continue;
        }
        // A run ends at another kind of operation or at a write to another file, so alternating
        // writes to two files make runs of one.
        std::size_t end = i;
        while (end < operations.size() && operations[end].kind == "write" && operations[end].file == operations[i].file)
            ++end;
        // A run at positions 4 to 13 has end = 14 and gives 4, 9 and 13. A single write gives the
        // same position three times; as the indexes only rise, comparing with the last point is
        // enough to drop the repeats.
        for (const std::size_t at : {i, i + (end - i) / 2, end - 1})
            if (points.empty() || points.back() != operations[at].index) points.push_back(operations[at].index);
        i = end;
    }
    return points;
}

}  // namespace morvanta::test
