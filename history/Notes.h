// SPDX-License-Identifier: MIT
// The notes a user keeps on names (horses, jockeys, trainers), each dated, and the watch list,
// both in the database. Names are code page 437 bytes, as the report text writes them; a note's
// text is UTF-8, as the user types it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvanta {

class HistoryDb;

struct Note {
    std::int64_t id = 0;
    std::string name;
    std::string text;
    std::int64_t created = 0;  ///< seconds since 1970
    std::int64_t changed = 0;
    friend bool operator==(const Note&, const Note&) = default;
};

class NoteBook {
public:
    explicit NoteBook(HistoryDb& db) : db_(db) {}

    /// The name is tidied as the watch list tidies it; throws IoError, or std::invalid_argument
    /// for a blank name.
    std::int64_t add(std::string_view name, std::string_view text, std::int64_t when);
    void update(std::int64_t id, std::string_view name, std::string_view text, std::int64_t when);
    void remove(std::int64_t id);

    /// By name whatever its case, then oldest first.
    std::vector<Note> all() const;
    /// The notes of one name, whatever its case, oldest first.
    std::vector<Note> of(std::string_view name) const;
    /// Every name with a note, each once.
    std::vector<std::string> names() const;

    /// Adds the notes not there already (the same name, text and date); one transaction.
    /// Returns how many were added.
    std::size_t import(const std::vector<Note>& notes);

private:
    HistoryDb& db_;
};

/// The watch list as the database keeps it, in order.
std::vector<std::string> LoadWatchNames(HistoryDb& db);
void SaveWatchNames(HistoryDb& db, const std::vector<std::string>& names);
/// Takes in the watch list of an earlier version once: when the database has not had it yet,
/// `names` become the watch list (unless it holds names already). Returns whether it did.
bool MoveWatchNames(HistoryDb& db, const std::vector<std::string>& names);

/// Code page 437 bytes as UTF-8, and back; false when a character has no byte.
std::string Cp437ToUtf8(std::string_view bytes);
bool Utf8ToCp437(std::string_view utf8, std::string& bytes);

}  // namespace morvanta
