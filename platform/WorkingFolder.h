// SPDX-License-Identifier: MIT
// The one per-user working folder: every path of the system is built here, and existing names
// are found without regard to case, as on the file system the reports were made for.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvanta {

class WorkingFolder {
public:
    explicit WorkingFolder(std::filesystem::path root);

    /// userProfile + "/VelmoorData/Morvanta"; an empty profile gives the folder at the root.
    static WorkingFolder fromUserProfile(std::string_view userProfile);

    const std::filesystem::path& root() const noexcept { return root_; }

    /// Path of `relative` ("Morvanta.TXT", "Help/A-Report.HLP"): each part is matched without
    /// regard to case against what exists, and spelled as given where nothing matches.
    std::filesystem::path path(std::string_view relative) const;

    /// True when `relative` names an existing regular file.
    bool exists(std::string_view relative) const;

    /// The names in a subfolder ("" for the folder itself), keyed by their folded form, for
    /// callers that look up many names at once; every name that folds alike is listed.
    std::unordered_map<std::string, std::vector<std::string>> listNames(std::string_view subfolder = {}) const;

    /// The system's own subfolders.
    static constexpr const char* kSubfolders[] = {"Data", "Exec", "Help", "Archive"};

    /// Of the subfolders, those another user planted (each as spelled on disk, with why: see
    /// PlantedFolderFault), in which no file is written or read. Looked at anew on each call.
    std::vector<std::pair<std::string, std::string>> plantedSubfolders() const;

private:
    std::filesystem::path root_;
};

/// The case folding of every file-name comparison: ASCII letters and the code page 437 letters
/// that have a case pair. A name that is well-formed UTF-8 (as the user typed it) has those
/// letters folded in UTF-8; any other name is taken as code page 437 bytes (as the report text
/// spells it).
std::string foldName(std::string_view name);

}  // namespace morvanta
