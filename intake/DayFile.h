// SPDX-License-Identifier: MIT
// Taking in a new day's data file: what makes a file a day file, and putting a copy of it in
// place of Data/Morvanta.DAT without ever leaving a partial one there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/WorkingFolder.h"

namespace morvanta {

class NewFile;

/// Throws IoError ("open the day file", the path, why) unless `source` is a day file the working
/// folder may take: a regular file, no link, readable, at least one 4096-byte block, not the
/// folder's own Data/Morvanta.DAT, claiming no more than a race day can hold
/// (RequirePlausibleDay), and holding at least one report once decoded. Returns the day number
/// of its header.
std::uint16_t CheckDayFile(const WorkingFolder& folder, const std::filesystem::path& source);

/// A complete copy of a day file beside Data/Morvanta.DAT, not yet in its place. Destroyed
/// without commit(), it removes the copy and leaves the folder as it was.
class StagedDayFile {
public:
    /// Copies `source` (a file CheckDayFile accepted) to a new file in Data/. Throws IoError
    /// (a full disk among the reasons); nothing is left behind then.
    StagedDayFile(const WorkingFolder& folder, const std::filesystem::path& source);
    ~StagedDayFile();
    StagedDayFile(const StagedDayFile&) = delete;
    StagedDayFile& operator=(const StagedDayFile&) = delete;

    /// Keeps the present Data/Morvanta.DAT as Data/Morvanta.DAT.previous (replacing an older
    /// one), then renames the copy to Data/Morvanta.DAT. At every moment Data/Morvanta.DAT is
    /// either the old day file or the new one, whole. Throws IoError.
    void commit();

private:
    WorkingFolder folder_;
    std::filesystem::path target_;
    std::unique_ptr<NewFile> copy_;
};

}  // namespace morvanta
