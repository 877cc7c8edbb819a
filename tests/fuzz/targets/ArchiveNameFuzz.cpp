// SPDX-License-Identifier: MIT
// Fuzz target: the input is an archive name as typed. A name the check lets through is a plain
// short name (at most 12 characters, no path separator, no "..", no blank or control
// character), and saving and loading under it stays inside the Archive folder.
#include <algorithm>

#include "archive/Archive.h"
#include "platform/TextLines.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tests/fuzz/targets/FuzzTargets.h"

namespace morvanta::fuzz {
namespace {

// The rule as a user would read it: at most twelve characters; none of code 32 or less, or one
// of " * + , / : ; < = > ? \ |; at most one point, neither first nor followed
// by more than three characters.
bool plainShortName(std::string_view name) {
    if (name.size() > 12) return false;
    std::size_t points = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c <= 0x20) return false;
        if (std::string_view("\"*+,/:;<=>?\\|").find(static_cast<char>(c)) != std::string_view::npos) return false;
        if (c == '.' && (i == 0 || ++points > 1 || name.size() - i - 1 > 3)) return false;
    }
    return true;
}

}  // namespace

int FuzzArchiveName(const std::uint8_t* data, std::size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const bool valid = IsValidArchiveName(name);
    FUZZ_CHECK(valid == plainShortName(name),
               std::string(valid ? "accepted" : "refused") + " the name \"" + std::string(name) + "\"");
    FUZZ_CHECK(valid || !ArchiveNameFault(name).empty(), "a refused name comes without its reason");
    if (!valid || name.empty()) return 0;
    FUZZ_CHECK(name.size() <= 12 && name.find('/') == std::string_view::npos &&
                   name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos &&
                   std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }),
               "a valid name is no plain short name");
    FUZZ_CHECK(ArchiveNameFault(name).empty(), "a valid name comes with a fault");

    // Save under the name and load it back: one new file, in the Archive folder.
    ScratchFolder& scratch = ScratchFolder::instance();
    scratch.reset();
    const std::string report = "\x0C@A01Tam report\r\nline\r\n";
    scratch.write("A01Tam", report);
    const TreeSnapshot before = snapshotTree(scratch.base());
    const std::filesystem::path path = ArchivePath(scratch.folder(), name);
    FUZZ_CHECK(path.parent_path() == scratch.root() / "Archive" && path.filename() == std::string(name),
               "the archive path leaves the Archive folder");
    GatherCheckedReports(scratch.folder(), {"A01Tam", "", "missing"}, path);
    const TreeSnapshot after = snapshotTree(scratch.base());
    FUZZ_CHECK(after.size() == before.size() + 1, "saving made more than the archive file");
    const std::string archive = path.lexically_relative(scratch.base()).string();
    FUZZ_CHECK(after.count(archive) && after.at(archive).bytes == report, "the archive file does not hold the report");
    CopyArchiveToReportText(scratch.folder(), path);
    FUZZ_CHECK(scratch.read("Morvanta.TXT") == report, "loading the archive did not give back the report");
    return 0;
}

}  // namespace morvanta::fuzz
