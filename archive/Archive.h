// SPDX-License-Identifier: MIT
// Keeping a day's checked reports in the Archive folder and taking them back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WorkingFolder.h"

namespace morvanta {

/// A short file name of at most 12 characters: no character of code 32 or less, none of
/// " * + , / : ; < = > ? \ |, and at most one point, not first, with at most three after it.
bool IsValidArchiveName(std::string_view name);

/// Why IsValidArchiveName refuses `name`, in words for the user ("it is longer than 12
/// characters"); empty when the name is valid.
std::string ArchiveNameFault(std::string_view name);

/// Creates the file at `path` (replacing it) from the lines of the named report files, in
/// order; names whose file does not exist are skipped. Throws IoError.
void GatherCheckedReports(const WorkingFolder& folder, const std::vector<std::string>& reportFiles,
                          const std::filesystem::path& path);

/// The path of an archive name in Archive/, found without regard to case.
std::filesystem::path ArchivePath(const WorkingFolder& folder, std::string_view name);

/// The names of the files in Archive/ (a link to a file counts), in the order of their names
/// without regard to case: the archives a load can be offered. None when the folder is missing,
/// cannot be read or is another user's (see PlantedFolderFault).
std::vector<std::string> ArchiveFiles(const WorkingFolder& folder);

/// Copies the archive file line by line over Morvanta.TXT, replacing it in one step. Throws IoError.
void CopyArchiveToReportText(const WorkingFolder& folder, const std::filesystem::path& archive);

}  // namespace morvanta
