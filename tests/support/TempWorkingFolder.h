// SPDX-License-Identifier: MIT
// A fresh working folder under the system's temporary folder, with Data, Exec, Help and
// Archive, removed again when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WorkingFolder.h"

namespace morvanta::test {

class TempWorkingFolder {
public:
    TempWorkingFolder();
    ~TempWorkingFolder();
    TempWorkingFolder(const TempWorkingFolder&) = delete;
    TempWorkingFolder& operator=(const TempWorkingFolder&) = delete;

    const WorkingFolder& folder() const { return folder_; }
    const std::filesystem::path& root() const { return folder_.root(); }
    std::filesystem::path operator/(std::string_view name) const { return folder_.root() / std::string(name); }

    /// Writes `bytes` as they stand to `name` in the folder.
    void write(std::string_view name, std::string_view bytes) const;
    /// The bytes of `name`; throws when it is missing.
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;

private:
    std::filesystem::path base_;
    WorkingFolder folder_;
};

/// Text lines joined with CR LF after each, as the system writes them.
std::string crlf(std::initializer_list<std::string_view> lines);
std::string joinCrLf(const std::vector<std::string>& lines);
/// The lines of a text split at CR LF; a last line without one is kept as it is.
std::vector<std::string> crlfLines(const std::string& text);

}  // namespace morvanta::test
