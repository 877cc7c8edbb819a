// SPDX-License-Identifier: MIT
// Fuzz target: a data file made from the input is decoded into the report text, cut into report
// files and joined back. The names come from the text itself, so every name a data file can
// carry is tried: the system's own file names in any case, paths, dots, high bytes, duplicates
// and names that collide with other reports' shadow copies.
//
// Input: a control byte, the day number (two bytes), then either the four-byte subscriber code
// (control bit 4) or nothing, then the report text, which is scrambled into data blocks (bit 6
// puts almost 64 KiB of lines in front of it; the next byte says how much less). Bit 7 plants
// links (to a file and to a pipe outside the folder), pipes and folders at the names the split
// will write, in the case given or another.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <unordered_set>

#include "intake/DataDecoder.h"
#include "intake/ReportFiles.h"
#include "platform/TextLines.h"
#include "schedule/ScheduleTable.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/support/ReportMarker.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

constexpr std::size_t kBlock = 4096;
constexpr std::size_t kScheduleLine = 63;

// The folded names no report may take: the system's files in the working folder and its
// folders (Morvanta.SUB is the subscriber code's file name, kept free as well).
const std::unordered_set<std::string>& systemNames() {
    static const std::unordered_set<std::string> names = {
        "morvanta.txt", "morvanta.prn", "morvanta.pcl", "morvanta.tmp", "simodump.lst",
        "morvanta.sub", "data",         "exec",         "help",         "archive"};
    return names;
}

unsigned char scramble(unsigned char b) { return static_cast<unsigned char>(~((b >> 4) | (b << 4)) & 0xFF); }

// The decoding rules as worded: unscramble, then the subscriber code in place of a placeholder
// and the three bytes after it, the state running on across blocks; a missing block repeats the
// last one read, or the header block when none was.
std::string referenceDecode(const std::vector<std::string>& blocks, std::size_t count, std::string_view code) {
    std::string out;
    out.reserve(count * kBlock);
    bool on = false;
    int position = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const std::string& block = blocks[std::min(n + 1, blocks.size() - 1)];
        for (const char stored : block) {
            const unsigned char v = scramble(static_cast<unsigned char>(stored));
            if (v == 0x01) {
                on = true;
                position = 1;
            }
            if (on) {
                out += position <= static_cast<int>(code.size()) ? code[static_cast<std::size_t>(position - 1)] : ' ';
                if (++position > 4) on = false;
            } else {
                out += static_cast<char>(v);
            }
        }
    }
    return out;
}

// A name that can be a file of the working folder without leaving it or taking a system name.
bool safeName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    return !systemNames().count(foldName(name));
}

struct ExpectedReport {
    std::string name;
    std::vector<std::string> lines;
};

std::vector<ExpectedReport> expectedReports(const std::vector<std::string>& lines) {
    std::vector<ExpectedReport> reports;
    for (const auto& line : lines) {
        const std::string name = test::MarkerName(line);
        if (safeName(name)) reports.push_back({name, {}});
        if (!reports.empty()) reports.back().lines.push_back(line);
    }
    return reports;
}

std::string shadowOf(const std::string& name) {
    std::string shadow = name;
    if (shadow.size() >= 3)
        shadow[2] = '~';
    else
        shadow += '~';
    return shadow;
}

// The name with the case of every ASCII letter changed.
std::string swappedCase(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

bool isEntry(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

bool isPlainFile(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

std::string rel(const std::filesystem::path& base, const std::filesystem::path& p) {
    return p.lexically_relative(base).string();
}

}  // namespace

int FuzzSplit(const std::uint8_t* data, std::size_t size) {
    InputBytes in(data, size);
    const std::uint8_t control = in.byte();
    const std::uint16_t day = in.word();
    std::string code = "1234";
    if (control & 0x10) {
        code.clear();
        for (int i = 0; i < 4; ++i) code += static_cast<char>(in.byte());
    }
    // Bit 6 puts almost 64 KiB of lines before the first report, so that the line reader's
    // buffer ends inside the text, 16 times the next byte from its start.
    std::string padded;
    if (control & 0x40) {
        const std::size_t length = (1u << 16) - 16 * in.byte();
        while (padded.size() + 64 <= length) padded += std::string(62, '.') + "\r\n";
        if (padded.size() < length) padded += std::string(length - padded.size() - 2, '.') + "\r\n";
    }
    padded += in.rest();
    const std::string_view text = padded;

    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    const WorkingFolder& folder = scratch.folder();

    // The system's files, spelled as given or in another case, each with content of its own.
    const bool otherCase = control & 0x08;
    if (otherCase) {
        for (const char* sub : {"Data", "Exec", "Help", "Archive"}) {
            std::string upper = sub;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::filesystem::rename(scratch.root() / sub, scratch.root() / upper);
        }
    }
    const std::vector<std::string> schedule = {"        12:20 -  1 GPx  -  8.5f T       ",
                                               "         1:02 -  2 Tam  - 10.0f         ",
                                               std::string(70, 'S') + " a line longer than the table keeps"};
    for (const char* name : {"Morvanta.PRN", "Morvanta.PCL", "Morvanta.TMP", "SimoDump.LST"}) {
        std::string spelled = name;
        if (otherCase) spelled = foldName(spelled);
        scratch.write(spelled, std::string(name) == "SimoDump.LST" ? joinCrLf(schedule) : "kept " + spelled + "\r\n");
    }
    for (const char* sub : {"Exec/Morvanta.OPT", "Help/A-Report.HLP", "Archive/DAY1.TXT"})
        scratch.write(folder.path(sub).lexically_relative(scratch.root()).string(), "kept\r\n");

    // The data file: a header block, then the scrambled text in whole blocks; the block count
    // may say one block fewer or one or two more than the file holds, and a partial block may
    // follow the last whole one.
    std::vector<std::string> blocks;
    std::string header(kBlock, '\0');
    std::string stored;
    for (const char c : text) stored += static_cast<char>(scramble(static_cast<unsigned char>(c)));
    const std::size_t dataBlocks = (stored.size() + kBlock - 1) / kBlock;
    stored.resize(dataBlocks * kBlock, static_cast<char>(scramble(0)));
    std::size_t count = dataBlocks;
    switch (control & 0x03) {
    case 1: count = count > 0 ? count - 1 : 0; break;
    case 2: count += 1; break;
    case 3: count += 2; break;
    default: break;
    }
    header[0] = static_cast<char>(count & 0xFF);
    header[1] = static_cast<char>(count >> 8);
    header[2] = static_cast<char>(day & 0xFF);
    header[3] = static_cast<char>(day >> 8);
    blocks.push_back(header);
    for (std::size_t b = 0; b < dataBlocks; ++b) blocks.push_back(stored.substr(b * kBlock, kBlock));
    std::string dataFile = header + stored;
    if (control & 0x04) dataFile += std::string(100, 'x');
    scratch.write(folder.path("Data/Morvanta.DAT").lexically_relative(scratch.root()).string(), dataFile);

    // Decoding: the whole blocks only, N of them, the day number handed over.
    int dayCalls = 0;
    DecodeDataFile(folder, code, [&](std::uint16_t d) {
        ++dayCalls;
        FUZZ_CHECK(d == day, "the day number " + std::to_string(d) + " is not the header's " + std::to_string(day));
    });
    FUZZ_CHECK(dayCalls == 1, "the day number was handed over " + std::to_string(dayCalls) + " times");
    const std::string decoded = fileBytes(folder.path("Morvanta.TXT"));
    FUZZ_CHECK(decoded.size() == count * kBlock, "the report text has " + std::to_string(decoded.size()) + " bytes");
    FUZZ_CHECK(decoded == referenceDecode(blocks, count, code), "the report text is not the decoded blocks");

    const std::vector<std::string> lines = linesByRule(decoded);
    const std::vector<ExpectedReport> expected = expectedReports(lines);

    // Leftovers of an earlier run under another spelling of some report names: gone after the
    // split, or written afresh as one of its report files.
    std::set<std::string> leftovers;  // relative to the base
    if (control & 0x20) {
        for (const auto& report : expected) {
            if (report.name.size() >= 200) continue;
            scratch.write(foldName(report.name), "stale\r\n");
            leftovers.insert(rel(scratch.base(), scratch.root() / foldName(report.name)));
        }
    }

    // Planted by someone who can write to the folder: every link and pipe among the names that
    // fold to a report's must be gone after the split (never written through or opened), every
    // folder left as it was and never given a report.
    const std::filesystem::path outside = scratch.base() / "outside.txt";
    const std::filesystem::path outsidePipe = scratch.base() / "outside.fifo";
    std::set<std::string> plantedFolders;  // relative to the base
    if (control & 0x80) {
        std::ofstream(outside, std::ios::binary) << "outside\r\n";
        FUZZ_CHECK(::mkfifo(outsidePipe.c_str(), 0644) == 0, "cannot make the outside pipe");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string& name = expected[i].name;
            if (name.size() >= 200) continue;
            const std::string target = i % 2 ? shadowOf(name) : name;
            const std::filesystem::path at = scratch.root() / (i % 3 == 0 ? target : swappedCase(target));
            if (isEntry(at) || !safeName(at.filename().string())) continue;
            switch ((i + name.size()) % 4) {
            case 0: std::filesystem::create_symlink(outside, at); break;
            case 1: std::filesystem::create_symlink(outsidePipe, at); break;
            case 2: FUZZ_CHECK(::mkfifo(at.c_str(), 0644) == 0, "cannot plant a pipe"); break;
            default:
                std::filesystem::create_directory(at);
                plantedFolders.insert(rel(scratch.base(), at));
                continue;
            }
            leftovers.insert(rel(scratch.base(), at));
        }
    }

    const TreeSnapshot before = snapshotTree(scratch.base());
    const ScheduleTable table = LoadScheduleTable(folder);
    const ReportNameList reports = SplitReportText(folder);

    std::vector<std::string> wantTable;
    for (const auto& line : schedule) wantTable.push_back(line.substr(0, kScheduleLine));
    FUZZ_CHECK(table == wantTable, "the schedule table is not the lines of SimoDump.LST");

    // One report per marker line whose name can be a file, with the lines up to the next one.
    FUZZ_CHECK(reports.size() == expected.size(),
               std::to_string(reports.size()) + " reports for " + std::to_string(expected.size()) + " usable markers");
    std::set<std::string> reportPaths;  // relative to the base
    std::unordered_set<std::string> folded;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const ReportFile& report = reports[i];
        const std::string where = "report " + std::to_string(i + 1) + " \"" + report.name + "\"";
        FUZZ_CHECK(report.name == expected[i].name, where + " should be \"" + expected[i].name + "\"");
        for (const std::string* file : {&report.file, &report.shadow}) {
            FUZZ_CHECK(!file->empty() && file->find('/') == std::string::npos && (*file)[0] != '.',
                       where + ": the file name \"" + *file + "\" is not a plain name of the working folder");
            FUZZ_CHECK(!systemNames().count(foldName(*file)), where + " took the system name \"" + *file + "\"");
            FUZZ_CHECK(folded.insert(foldName(*file)).second, where + ": \"" + *file + "\" is taken twice");
            reportPaths.insert(rel(scratch.base(), scratch.root() / *file));
            FUZZ_CHECK(isPlainFile(scratch.root() / *file), where + ": \"" + *file + "\" is no plain file of its own");
            const std::string bytes = fileBytes(scratch.root() / *file);
            FUZZ_CHECK(bytes == joinCrLf(expected[i].lines), where + ": \"" + *file + "\" does not hold its lines");
        }
    }

    // Nothing else changed: no file outside the working folder, no system file created or
    // replaced, no temporary file left behind.
    const TreeSnapshot afterSplit = snapshotTree(scratch.base());
    for (const auto& [path, entry] : afterSplit) {
        if (reportPaths.count(path)) continue;
        const auto old = before.find(path);
        FUZZ_CHECK(old != before.end(), "the split made \"" + path + "\"");
        FUZZ_CHECK(old->second == entry, "the split changed \"" + path + "\"");
    }
    for (const auto& [path, entry] : before) {
        if (leftovers.count(path))
            FUZZ_CHECK(!afterSplit.count(path) || reportPaths.count(path), "the split kept the stale \"" + path + "\"");
        else
            FUZZ_CHECK(afterSplit.count(path), "the split removed \"" + path + "\"");
    }

    for (const auto& folderPath : plantedFolders) {
        FUZZ_CHECK(!reportPaths.count(folderPath), "a report was given the planted folder \"" + folderPath + "\"");
        FUZZ_CHECK(afterSplit.count(folderPath) && afterSplit.at(folderPath).directory,
                   "the planted folder \"" + folderPath + "\" went");
    }

    // The rejoin gives back the text from the first report on, line for line, and removes every
    // report file; with no report the report text stays as it was.
    RejoinReportFiles(folder, reports);
    const std::string rejoined = fileBytes(folder.path("Morvanta.TXT"));
    if (expected.empty()) {
        FUZZ_CHECK(rejoined == decoded, "a text without reports was changed by the rejoin");
    } else {
        std::vector<std::string> fromFirst;
        for (const auto& report : expected) fromFirst.insert(fromFirst.end(), report.lines.begin(), report.lines.end());
        FUZZ_CHECK(rejoined == joinCrLf(fromFirst), "the rejoined text is not the text from the first marker line");
    }
    const std::string textPath = rel(scratch.base(), folder.path("Morvanta.TXT"));
    const TreeSnapshot afterRejoin = snapshotTree(scratch.base());
    for (const auto& [path, entry] : afterRejoin) {
        FUZZ_CHECK(!reportPaths.count(path) && !leftovers.count(path), "the rejoin left \"" + path + "\"");
        if (path == textPath) continue;
        const auto old = before.find(path);
        FUZZ_CHECK(old != before.end(), "the rejoin made \"" + path + "\"");
        FUZZ_CHECK(old->second == entry, "the rejoin changed \"" + path + "\"");
    }
    return 0;
}

}  // namespace morvanta::fuzz
