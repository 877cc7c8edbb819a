// SPDX-License-Identifier: MIT
#include "history/KeptDays.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <vector>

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

// FNV-1a of a file's bytes, handed over piece by piece.
class Checksum {
public:
    void add(const char* data, std::size_t size) noexcept {
        for (std::size_t i = 0; i < size; ++i) {
            h_ ^= static_cast<unsigned char>(data[i]);
            h_ *= 0x100000001B3ULL;
        }
    }
    std::string text() const {
        char out[17];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h_));
        return out;
    }

private:
    std::uint64_t h_ = 0xCBF29CE484222325ULL;
};

// Reads `in` from where it stands to its end into `sum`, and into `copy` when given; returns
// how many bytes that was.
std::uintmax_t readThrough(ByteFile& in, Checksum& sum, NewFile* copy = nullptr) {
    std::vector<char> chunk(std::size_t{1} << 16);
    std::uintmax_t size = 0;
    for (std::size_t n; (n = in.read(chunk.data(), chunk.size())) > 0; size += n) {
        sum.add(chunk.data(), n);
        if (copy) copy->write(chunk.data(), n);
    }
    return size;
}

// "2020-01-18.DAT", or as `second` "2020-01-18.2.DAT": a day that replaces the kept file of its
// race date takes the name that file does not have.
std::string fileNameOf(std::uint16_t dayNumber, bool second) {
    const CalendarDate d = DayToDate(dayNumber);
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d%s.DAT", d.year, d.month, d.day, second ? ".2" : "");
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

// Adds or takes out (the index's own "delete") the report lines of a day, as they are decoded
// from its file, which must be the one kept: the index takes a line out only given the words
// it was put in with.
void putLines(const KeptDays& days, const KeptDay& day, bool add, std::string* tracks, int* reports) {
    Statement put(days.db(),
                  add ? "INSERT INTO lines(rowid, text) VALUES(?, ?)"
                      : "INSERT INTO lines(lines, rowid, text) VALUES('delete', ?, ?)",
                  "index the kept day");
    std::string indexed;
    bool inReport = false;
    days.lines(day, true, [&](std::size_t index, std::string_view line) {
        const std::string_view name = MarkerReportName(line);
        if (!name.empty()) inReport = true;
        if (!inReport) return;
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
        put.bind(1, (day.id << kLineBits) | static_cast<std::int64_t>(index)).bind(2, indexed);
        put.step();
        put.reset();
    });
}

}  // namespace

KeptDays::KeptDays(HistoryDb& db, std::filesystem::path folder) : db_(db), folder_(std::move(folder)) {}

KeptDays::Kept KeptDays::keep(ByteFile& in, std::string_view subscriberCode, std::size_t limit) {
    // Streamed, never held whole: read once for its checksum, and once more as it is copied
    // when these bytes are not kept yet.
    const std::filesystem::path& dataFile = in.path();
    in.seek(0);
    std::array<unsigned char, kBlockSize> head{};
    if (in.read(reinterpret_cast<char*>(head.data()), kBlockSize) != kBlockSize)
        throw IoError("keep the day", dataFile.string(), "the data file is shorter than one block of 4096 bytes");
    const DataFileHeader header = HeaderOfBlock(head.data());
    // What the start-up would never decode is not kept either.
    RequirePlausibleDay(header, "keep the day", dataFile);
    const std::uint16_t dayNumber = header.dayNumber;
    Checksum sum;
    sum.add(reinterpret_cast<const char*>(head.data()), kBlockSize);
    const std::uintmax_t size = kBlockSize + readThrough(in, sum);
    const std::string checksum = sum.text();
    Kept kept;
    std::optional<KeptDay> replaced;
    {
        Transaction t(db_, "keep the day");
        Statement same(db_, std::string(kDayColumns) + " WHERE day_number = ?", "keep the day");
        same.bind(1, dayNumber);
        if (same.step()) {
            KeptDay old = dayOf(same, folder_);
            if (old.checksum == checksum && old.subscriber == subscriberCode) {
                kept.id = old.id;
                return kept;
            }
            // Another file of the same race date: the newer one is the day now.
            replaced = std::move(old);
        }
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        // The copy gets a name of its own, so the kept file it replaces stays whole until the
        // new day is on the disk and in the database: any failure before that leaves the old.
        std::string name = fileNameOf(dayNumber, false);
        if (replaced && replaced->file.filename() == name) name = fileNameOf(dayNumber, true);
        const std::filesystem::path file = folder_ / name;
        {
            NewFile copy(file, NewFile::Mode::Replace, NewFile::Durable::Yes);
            in.seek(0);
            Checksum copied;
            if (readThrough(in, copied, &copy) != size || copied.text() != checksum)
                throw IoError("keep the day", dataFile.string(), "the file changed while it was being kept");
            copy.commit();
        }
        try {
            if (replaced) {
                forget(*replaced);
                kept.removed.push_back(replaced->id);
            }
            Statement add(db_,
                          "INSERT INTO days(day_number, race_date, file, size, checksum, subscriber, kept_at)"
                          " VALUES(?, ?, ?, ?, ?, ?, ?)",
                          "keep the day");
            add.bind(1, dayNumber)
                .bind(2, DayToDateText(dayNumber))
                .bind(3, name)
                .bind(4, static_cast<std::int64_t>(size))
                .bind(5, checksum)
                .bind(6, subscriberCode)
                .bind(7, now());
            add.step();
            kept.id = db_.lastInsertId();
            kept.added = true;
            t.commit();
        } catch (...) {
            std::filesystem::remove(file, ec);
            throw;
        }
    }
    if (replaced) {
        std::error_code ec;
        std::filesystem::remove(replaced->file, ec);
    }
    for (const std::int64_t id : trim(limit)) kept.removed.push_back(id);
    return kept;
}

void KeptDays::index(std::int64_t id) {
    const std::optional<KeptDay> day = find(id);
    if (!day || day->indexed) return;
    Transaction t(db_, "index the kept day");
    std::string tracks;
    int reports = 0;
    putLines(*this, *day, true, &tracks, &reports);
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
        forget(days[i]);
        removed.push_back(days[i].id);
    }
    t.commit();
    // The files go once their rows are gone for good.
    std::error_code ec;
    for (std::size_t i = limit; i < days.size(); ++i) std::filesystem::remove(days[i].file, ec);
    return removed;
}

void KeptDays::remove(std::int64_t id) {
    const std::optional<KeptDay> day = find(id);
    if (!day) return;
    Transaction t(db_, "remove the kept day");
    forget(*day);
    t.commit();
    std::error_code ec;
    std::filesystem::remove(day->file, ec);
}

void KeptDays::forget(const KeptDay& day) {
    // The lines are taken out from the kept file when it is still the file that was indexed.
    // Otherwise they stay behind, found by no search, since no day has their id again.
    if (day.indexed) {
        try {
            putLines(*this, day, false, nullptr, nullptr);
        } catch (const IoError&) {
        }
    }
    Statement gone(db_, "DELETE FROM days WHERE id = ?", "remove the kept day");
    gone.bind(1, day.id);
    gone.step();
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

void KeptDays::lines(const KeptDay& day, bool fully, const OnLine& onLine) const {
    ByteFile in(day.file, ReadOrigin::Outside);
    bool same = static_cast<std::int64_t>(in.size()) == day.size;
    if (same && fully) {
        Checksum sum;
        same = static_cast<std::int64_t>(readThrough(in, sum)) == day.size && sum.text() == day.checksum;
        in.seek(0);
    }
    if (!same) throw IoError("read the kept day", day.file.string(), "the file is not the one that was kept");
    std::size_t index = 0;
    LineStream text([&](std::string_view line) { onLine(index++, line); });
    DecodeDay([&in](char* into, std::size_t size) { return in.read(into, size); }, day.subscriber, day.file, {},
              [&text](std::string_view piece) { text.add(piece); });
    text.finish();
}

std::vector<KeptReport> KeptDays::reports(const KeptDay& day) const {
    std::vector<KeptReport> reports;
    lines(day, false, [&reports](std::size_t, std::string_view line) {
        const std::string_view name = MarkerReportName(line);
        if (!name.empty()) reports.push_back({std::string(name), {}});
        if (reports.empty()) return;
        reports.back().text.append(line);
        reports.back().text.push_back('\n');
    });
    return reports;
}

}  // namespace morvanta
