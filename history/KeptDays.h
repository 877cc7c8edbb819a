// SPDX-License-Identifier: MIT
// The days kept beyond their own: a copy of every day file decoded, in a folder of their own
// beside the database, one per race date, the oldest removed beyond a limit, and each day's
// report lines in the database's index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvanta {

class HistoryDb;

/// A day file's text as the start-up decodes it, in line form (each line followed by LF).
struct DayText {
    std::uint16_t dayNumber = 0;
    std::string text;
};
/// Decodes the bytes of a day data file; throws IoError naming `file` when they are shorter than
/// a header block.
DayText DecodeDayBytes(std::string_view bytes, std::string_view subscriberCode, const std::string& file);

struct KeptDay {
    std::int64_t id = 0;
    std::uint16_t dayNumber = 0;
    std::string raceDate;  ///< "Sat 18-Jan-2020"
    std::string tracks;    ///< the track codes of its reports in order, each once, blank between
    int reports = 0;
    std::int64_t size = 0;  ///< of its data file, in bytes
    bool indexed = false;
    std::filesystem::path file;
    std::string checksum;    ///< of its data file's bytes
    std::string subscriber;  ///< the code it was decoded with
};

/// The lines of a day's index share one range of row numbers: the day's id above, the line's
/// place in the day's text (from 0) below.
inline constexpr int kLineBits = 28;

class KeptDays {
public:
    /// The database and the folder of the kept day files (made when missing).
    KeptDays(HistoryDb& db, std::filesystem::path folder);

    struct Kept {
        std::int64_t id = 0;
        bool added = false;                 ///< false: these very bytes were kept already
        std::vector<std::int64_t> removed;  ///< days gone to make room, or the one replaced
    };
    /// Keeps a copy of the day file `dataFile`, decoded with `subscriberCode`: once for the same
    /// bytes; a different file of the same race date replaces the one kept. Then the oldest race
    /// dates beyond `limit` days go. Throws IoError.
    Kept keep(const std::filesystem::path& dataFile, std::string_view subscriberCode, std::size_t limit);
    /// Puts a kept day's report lines in the index (once). Throws IoError.
    void index(std::int64_t id);
    /// Indexes every kept day not yet indexed; returns how many.
    std::size_t indexPending();
    /// Removes the oldest race dates beyond `limit` days; returns their ids.
    std::vector<std::int64_t> trim(std::size_t limit);
    void remove(std::int64_t id);

    /// Newest race date first.
    std::vector<KeptDay> list() const;
    std::optional<KeptDay> find(std::int64_t id) const;
    /// The kept day's text; throws IoError when its file is gone or changed. Without `fully`
    /// the file's size alone is looked at, not its every byte: for reading, not for taking its
    /// lines out of the index.
    DayText text(const KeptDay& day, bool fully = true) const;

    HistoryDb& db() const noexcept { return db_; }
    const std::filesystem::path& folder() const noexcept { return folder_; }

private:
    HistoryDb& db_;
    std::filesystem::path folder_;
};

}  // namespace morvanta
