// SPDX-License-Identifier: MIT
// Archive names, saving the checked reports into an archive file and taking one back as the
// day's report text.
#include "archive/Archive.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/SafeFiles.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr std::size_t kMaxNameLength = 12;
constexpr std::size_t kMaxExtension = 3;
constexpr std::string_view kForbidden = "\"*+,/:;<=>?\\|";

void copyLines(const std::filesystem::path& from, TextWriter& out, ReadOrigin origin = ReadOrigin::Own) {
    TextReader in(from, origin);
    std::string line;
    while (in.next(line)) out.writeLine(line);
}

}  // namespace

std::string ArchiveNameFault(std::string_view name) {
    if (name.size() > kMaxNameLength) return "it is longer than 12 characters";
    bool pointSeen = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == ' ') return "it holds a blank";
        if (c < ' ') return "it holds a control character";
        if (kForbidden.find(static_cast<char>(c)) != std::string_view::npos)
            return std::string("it holds the character ") + static_cast<char>(c) + ", which a file name cannot hold";
        if (c == '.') {
            if (i == 0) return "it begins with a point";
            if (pointSeen) return "it holds a second point";
            if (name.size() - i - 1 > kMaxExtension) return "more than three characters follow its point";
            pointSeen = true;
        }
    }
    return {};
}

bool IsValidArchiveName(std::string_view name) { return ArchiveNameFault(name).empty(); }

void GatherCheckedReports(const WorkingFolder& folder, const std::vector<std::string>& reportFiles,
                          const std::filesystem::path& path) {
    // Written aside and renamed at the end, so a failed save leaves an older archive whole. It
    // is readable by nobody one of its reports is not readable by.
    unsigned permissions = NewFile::kOwnPermissions;
    for (const auto& name : reportFiles)
        if (!name.empty() && folder.exists(name)) permissions &= PermissionsFrom(folder.path(name));
    TextWriter out(path, TextWriter::Mode::Replace, NewFile::Durable::Yes, permissions);
    for (const auto& name : reportFiles) {
        if (name.empty() || !folder.exists(name)) continue;
        copyLines(folder.path(name), out);
    }
    out.commit();
}

std::filesystem::path ArchivePath(const WorkingFolder& folder, std::string_view name) {
    return folder.path("Archive/" + std::string(name));
}

std::vector<std::string> ArchiveFiles(const WorkingFolder& folder) {
    const std::filesystem::path archive = folder.path("Archive");
    // Another user's folder offers nothing: no file is read in it.
    if (!PlantedFolderFault(archive).empty()) return {};
    std::vector<std::pair<std::string, std::string>> found;  // folded name, name
    std::error_code ec;
    std::filesystem::directory_iterator entries(archive, ec);
    for (const std::filesystem::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
        std::error_code kind;
        if (!std::filesystem::is_regular_file(entries->path(), kind)) continue;
        std::string name = entries->path().filename().string();
        found.emplace_back(foldName(name), std::move(name));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [folded, name] : found) names.push_back(std::move(name));
    return names;
}

void CopyArchiveToReportText(const WorkingFolder& folder, const std::filesystem::path& archive) {
    // An archive is the user's file, which may well be a link to one kept elsewhere; the text
    // made from it is readable by nobody the archive was not readable by.
    TextReader in(archive, ReadOrigin::Outside);
    TextWriter out(folder.path("Morvanta.TXT"), TextWriter::Mode::Replace, NewFile::Durable::No,
                   NewFile::kOwnPermissions & in.permissions());
    std::string line;
    while (in.next(line)) out.writeLine(line);
    out.commit();
}

}  // namespace morvanta
