// SPDX-License-Identifier: MIT
// The days kept beyond their own: a copy of every day file decoded, in a folder of their own
// beside the database, one per race date, the oldest removed beyond a limit, and each day's
// report lines in the database's index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvanta {

class ByteFile;
class HistoryDb;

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

/// One report of a kept day.
struct KeptReport {
    std::string name;
    std::string text;  ///< in line form: each line followed by LF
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
    /// Keeps a copy of the day file open as `dataFile` (read from its start), decoded with
    /// `subscriberCode`: once for the same bytes; a different file of the same race date
    /// replaces the one kept, which stays as it was when that fails. Then the oldest race dates
    /// beyond `limit` days go. Throws IoError.
    Kept keep(ByteFile& dataFile, std::string_view subscriberCode, std::size_t limit);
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
    /// Each line of a kept day's text in order, without its line end (valid during the call),
    /// with its place in the text from 0.
    using OnLine = std::function<void(std::size_t index, std::string_view line)>;
    /// Decodes the kept day's file as the start-up decodes a day file, handing on each line as
    /// it comes. Throws IoError when its file is gone or changed, or is no day's (a header
    /// claiming more than a race day holds). Without `fully` the file's size alone is looked
    /// at, not its every byte: for reading, not for putting its lines in the index or taking
    /// them out, which is done only once the whole file is known to be the one kept.
    void lines(const KeptDay& day, bool fully, const OnLine& onLine) const;
    /// The kept day's reports, cut as the start-up cuts the day (one from each marker line; what
    /// comes before the first is no report's), for reading: its file's size alone is looked
    /// at. Throws IoError as lines() does.
    std::vector<KeptReport> reports(const KeptDay& day) const;

    HistoryDb& db() const noexcept { return db_; }
    const std::filesystem::path& folder() const noexcept { return folder_; }

private:
    /// Takes the day out of the index and the database, within the caller's transaction; its
    /// file is left for the caller to remove once that commits.
    void forget(const KeptDay& day);

    HistoryDb& db_;
    std::filesystem::path folder_;
};

}  // namespace morvanta
