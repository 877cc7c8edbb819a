// SPDX-License-Identifier: MIT
#include "history/NotesCsv.h"

#include <ctime>

namespace morvanta {
namespace {

// Writes notes as CSV text and reads such text back, turning names from code page 437 to UTF-8 and
// back on the way. Reading takes one record at a time: record() splits it into fields and moves a
// shared position on, and NotesFromCsv picks the fields by the columns the header named. The first
// fault that counts ends the reading, with the notes before it kept. Dates are local clock time
// without a zone, so the seconds they stand for depend on the machine's time zone.
void field(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        // A quote inside a quoted field is doubled, which record() undoes: a"b is written as
        // "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string dateText(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &tm);
    return out;
}

bool parseDate(const std::string& text, std::int64_t& seconds) {
    std::tm tm{};
    int y, mo, d, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // Accepts a date alone (3 numbers, midnight), with hours and minutes (5) or with seconds too
    // (6). An hour without minutes gives 4 and is refused.
    if (n != 3 && n != 5 && n != 6) return false;
    // std::tm counts years from 1900 and months from 0, so 2020-01-18 becomes 120, 0 and 18.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Leaves it to mktime to work out whether summer time held on that date; a 0 would shift
    // summer dates by the clock change.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    seconds = t;
    return true;
}

// One record from `pos`, moved past it; false with `error` set on a broken quote.
bool record(std::string_view csv, std::size_t& pos, std::vector<std::string>& fields, std::string& error) {
    // Drops the previous record's fields and starts with one empty field, so an empty line yields
    // exactly one empty field, by which the caller knows it.
    fields.assign(1, {});
    bool quoted = false;
    while (pos < csv.size()) {
        const char c = csv[pos];
        if (quoted) {
            if (c == '"') {
                // Two quotes in a row stand for one and keep the field open; a single quote closes
                // it. Commas and line ends met before that belong to the field.
                if (pos + 1 < csv.size() && csv[pos + 1] == '"') {
                    fields.back() += '"';
                    pos += 2;
                    continue;
                }
                quoted = false;
            } else {
                fields.back() += c;
            }
            ++pos;
            continue;
        }
        ++pos;
        // A quote opens a quoted field only at the field's start; later on, as in 16" high, it is
        // an ordinary character.
        if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            return true;
        } else if (c == '\r' && pos < csv.size() && csv[pos] == '\n') {
            ++pos;
            return true;
        } else {
            fields.back() += c;
        }
    }
    // The text ended inside quotes. Ending outside them is fine, so the last record needs no line
    // end.
    if (quoted) {
        error = "a quoted field is not closed";
        return false;
    }
    return true;
}

}  // namespace

std::string NotesToCsv(const std::vector<Note>& notes) {
    std::string out = "Name,Note,Created,Changed\r\n";
    for (const Note& n : notes) {
        field(out, Cp437ToUtf8(n.name));
        out += ',';
        field(out, n.text);
        out += ',';
        // Dates hold only digits, hyphens, colons and a blank, so they need no quoting.
        out += dateText(n.created);
        out += ',';
        out += dateText(n.changed);
        out += "\r\n";
    }
    return out;
}

CsvNotes NotesFromCsv(std::string_view csv) {
    CsvNotes result;
    // Left in place, the byte order mark would stick to the first header, and "Name" would not be
    // recognised.
    if (csv.substr(0, 3) == "\xEF\xBB\xBF") csv.remove_prefix(3);
    std::size_t pos = 0;
    std::vector<std::string> fields;
    if (!record(csv, pos, fields, result.error)) {
        result.error = "line 1: " + result.error;
        return result;
    }
    // -1 marks a column the header lacks. Headers must match exactly; Created and Changed may be
    // absent, Name and Note may not.
    int name = -1, note = -1, created = -1, changed = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& h = fields[i];
        const int col = static_cast<int>(i);
        if (h == "Name") name = col;
        if (h == "Note") note = col;
        if (h == "Created") created = col;
        if (h == "Changed") changed = col;
    }
    if (name < 0 || note < 0) {
        result.error = "line 1: the columns Name and Note are missing";
        return result;
    }
    for (int line = 2; pos < csv.size(); ++line) {
        std::string error;
        if (!record(csv, pos, fields, error)) {
            result.error = "line " + std::to_string(line) + ": " + error;
            return result;
        }
        if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
        // A record shorter than the header, or a column that is absent, reads as empty.
        const auto at = [&](int col) {
            return col >= 0 && static_cast<std::size_t>(col) < fields.size() ? fields[static_cast<std::size_t>(col)]
                                                                             : std::string();
        };
        Note n;
        if (!Utf8ToCp437(at(name), n.name) || n.name.empty()) {
            result.error =
                "line " + std::to_string(line) + ": the name is empty or has a character reports cannot hold";
            return result;
        }
        n.text = at(note);
        // An empty date leaves 0, while one that cannot be read ends the import.
        if (!at(created).empty() && !parseDate(at(created), n.created)) {
            result.error = "line " + std::to_string(line) + ": \"" + at(created) + "\" is no date";
            return result;
        }
        // A bad changed date is forgiven, unlike a bad creation date: it falls back to the
        // creation date, as an empty one does.
        if (!at(changed).empty() && !parseDate(at(changed), n.changed)) n.changed = 0;
        if (!n.changed) n.changed = n.created;
        result.notes.push_back(std::move(n));
    }
    return result;
}

}  // namespace morvanta
