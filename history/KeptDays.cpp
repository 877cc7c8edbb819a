// SPDX-License-Identifier: MIT
#include "history/KeptDays.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "history/Database.h"
#include "history/Words.h"
#include "intake/DataDecoder.h"
#include "intake/RaceDate.h"
#include "intake/ReportFiles.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"

namespace morvanta {
namespace {

constexpr std::size_t kBlockSize = 4096;
constexpr std::int64_t kLinesPerDay = std::int64_t{1} << kLineBits;

std::string checksumOf(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ULL;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::string fileNameOf(std::uint16_t dayNumber) {
    const CalendarDate d = DayToDate(dayNumber);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d.DAT", d.year, d.month, d.day);
    return out;
}

std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kDayColumns =
    "SELECT id, day_number, race_date, tracks, reports, size, indexed, file, checksum, subscriber FROM days";

KeptDay dayOf(const Statement& s, const std::filesystem::path& folder) {
    KeptDay d;
    d.id = s.integer(0);
    d.dayNumber = static_cast<std::uint16_t>(s.integer(1));
    d.raceDate = s.text(2);
    d.tracks = s.text(3);
    d.reports = static_cast<int>(s.integer(4));
    d.size = s.integer(5);
    d.indexed = s.integer(6) != 0;
    d.file = folder / s.text(7);
    d.checksum = s.text(8);
    d.subscriber = s.text(9);
    return d;
}

// Calls `onLine(index, line)` for every line of a day's text that belongs to a report, with the
// report it belongs to.
template <typename OnLine>
void forReportLines(std::string_view text, OnLine&& onLine) {
    std::size_t index = 0;
    bool inReport = false;
    for (std::size_t pos = 0; pos < text.size(); ++index) {
        const char* lf = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
        const std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
        const std::string_view line = text.substr(pos, end - pos);
        const std::string_view name = MarkerReportName(line);
        if (!name.empty()) inReport = true;
        if (inReport) onLine(index, line, name);
        pos = end + 1;
    }
}

// Adds or takes out (the index's own "delete") the report lines of a day.
void putLines(HistoryDb& db, std::int64_t id, std::string_view text, bool add, std::string* tracks, int* reports) {
    Statement put(db,
                  add ? "INSERT INTO lines(rowid, text) VALUES(?, ?)"
                      : "INSERT INTO lines(lines, rowid, text) VALUES('delete', ?, ?)",
                  "index the kept day");
    std::string indexed;
    forReportLines(text, [&](std::size_t index, std::string_view line, std::string_view name) {
        if (!name.empty() && reports) {
            ++*reports;
            const std::string_view track = name.size() > 3 ? name.substr(3, 3) : std::string_view();
            std::string spaced = " " + *tracks + " ";
            if (!track.empty() && spaced.find(" " + std::string(track) + " ") == std::string::npos)
                *tracks += (tracks->empty() ? "" : " ") + std::string(track);
        }
        if (static_cast<std::int64_t>(index) >= kLinesPerDay) return;
        indexed.assign(line);
        ToIndexedText(indexed);
        // A line without a word is found by no query.
        if (indexed.find_first_not_of(' ') == std::string::npos) return;
        put.bind(1, (id << kLineBits) | static_cast<std::int64_t>(index)).bind(2, indexed);
        put.step();
        put.reset();
    });
}

}  // namespace

DayText DecodeDayBytes(std::string_view bytes, std::string_view subscriberCode, const std::string& file) {
    if (bytes.size() < kBlockSize)
        throw IoError("decode", file, "the data file is shorter than one block of 4096 bytes");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto blockCount = static_cast<unsigned>(data[0] | (data[1] << 8));
    DayText day;
    day.dayNumber = static_cast<std::uint16_t>(data[2] | (data[3] << 8));
    // As the start-up decodes it: a missing block repeats the last one read (the header when
    // none was), a partial tail is never used.
    const std::size_t whole = bytes.size() / kBlockSize - 1;
    day.text.resize(std::size_t{blockCount} * kBlockSize);
    BlockDecoder decoder(subscriberCode);
    const unsigned char* last = data;
    for (std::size_t b = 0; b < blockCount; ++b) {
        if (b < whole) last = data + (b + 1) * kBlockSize;
        decoder.decode(last, kBlockSize, day.text.data() + b * kBlockSize);
    }
    toLineText(day.text);
    return day;
}

KeptDays::KeptDays(HistoryDb& db, std::filesystem::path folder) : db_(db), folder_(std::move(folder)) {}

KeptDays::Kept KeptDays::keep(const std::filesystem::path& dataFile, std::string_view subscriberCode,
                              std::size_t limit) {
    const std::string bytes = readFileBytes(dataFile, ReadOrigin::Outside);
    if (bytes.size() < kBlockSize)
        throw IoError("keep the day", dataFile.string(), "the data file is shorter than one block of 4096 bytes");
    const auto dayNumber =
        static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2]) | (static_cast<unsigned char>(bytes[3]) << 8));
    const std::string checksum = checksumOf(bytes);
    Kept kept;
    {
        Transaction t(db_, "keep the day");
        Statement same(db_, std::string(kDayColumns) + " WHERE day_number = ?", "keep the day");
        same.bind(1, dayNumber);
        if (same.step()) {
            const KeptDay old = dayOf(same, folder_);
            if (old.checksum == checksum && old.subscriber == subscriberCode) {
                kept.id = old.id;
                return kept;
            }
            // Another file of the same race date: the newer one is the day now.
            remove(old.id);
            kept.removed.push_back(old.id);
        }
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        const std::string name = fileNameOf(dayNumber);
        replaceFileBytes(folder_ / name, bytes);
        Statement add(db_,
                      "INSERT INTO days(day_number, race_date, file, size, checksum, subscriber, kept_at)"
                      " VALUES(?, ?, ?, ?, ?, ?, ?)",
                      "keep the day");
        add.bind(1, dayNumber)
            .bind(2, DayToDateText(dayNumber))
            .bind(3, name)
            .bind(4, static_cast<std::int64_t>(bytes.size()))
            .bind(5, checksum)
            .bind(6, subscriberCode)
            .bind(7, now());
        add.step();
        kept.id = db_.lastInsertId();
        kept.added = true;
        t.commit();
    }
    for (const std::int64_t id : trim(limit)) kept.removed.push_back(id);
    return kept;
}

void KeptDays::index(std::int64_t id) {
    const std::optional<KeptDay> day = find(id);
    if (!day || day->indexed) return;
    const DayText text = this->text(*day);
    Transaction t(db_, "index the kept day");
    std::string tracks;
    int reports = 0;
    putLines(db_, id, text.text, true, &tracks, &reports);
    Statement mark(db_, "UPDATE days SET indexed = 1, tracks = ?, reports = ? WHERE id = ?", "index the kept day");
    mark.bind(1, tracks).bind(2, reports).bind(3, id);
    mark.step();
    t.commit();
}

std::size_t KeptDays::indexPending() {
    std::size_t n = 0;
    for (const KeptDay& day : list()) {
        if (day.indexed) continue;
        index(day.id);
        ++n;
    }
    return n;
}

std::vector<std::int64_t> KeptDays::trim(std::size_t limit) {
    std::vector<std::int64_t> removed;
    const std::vector<KeptDay> days = list();
    if (days.size() <= limit) return removed;
    Transaction t(db_, "remove the oldest kept days");
    for (std::size_t i = limit; i < days.size(); ++i) {
        remove(days[i].id);
        removed.push_back(days[i].id);
    }
    t.commit();
    return removed;
}

void KeptDays::remove(std::int64_t id) {
    const std::optional<KeptDay> day = find(id);
    if (!day) return;
    // The index takes a line out only given the words it was put in with: from the kept file,
    // when it is still the file that was indexed. Otherwise the lines stay behind, found by no
    // search, since no day has their id again.
    if (day->indexed) {
        try {
            const DayText text = this->text(*day);
            putLines(db_, id, text.text, false, nullptr, nullptr);
        } catch (const IoError&) {
        }
    }
    Statement gone(db_, "DELETE FROM days WHERE id = ?", "remove the kept day");
    gone.bind(1, id);
    gone.step();
    std::error_code ec;
    std::filesystem::remove(day->file, ec);
}

std::vector<KeptDay> KeptDays::list() const {
    Statement s(db_, std::string(kDayColumns) + " ORDER BY day_number DESC", "list the kept days");
    std::vector<KeptDay> days;
    while (s.step()) days.push_back(dayOf(s, folder_));
    return days;
}

std::optional<KeptDay> KeptDays::find(std::int64_t id) const {
    Statement s(db_, std::string(kDayColumns) + " WHERE id = ?", "read the kept day");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return dayOf(s, folder_);
}

DayText KeptDays::text(const KeptDay& day, bool fully) const {
    const std::string bytes = readFileBytes(day.file, ReadOrigin::Outside);
    if (static_cast<std::int64_t>(bytes.size()) != day.size || (fully && checksumOf(bytes) != day.checksum))
        throw IoError("read the kept day", day.file.string(), "the file is not the one that was kept");
    return DecodeDayBytes(bytes, day.subscriber, day.file.string());
}

}  // namespace morvanta
