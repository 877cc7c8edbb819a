// SPDX-License-Identifier: MIT
#include "history/Notes.h"

#include <stdexcept>

#include "history/Database.h"
#include "platform/Cp437.h"
#include "search/WatchList.h"

namespace morvanta {
namespace {

// Stores dated notes and an ordered list of watched names in the database, and converts between
// the code page 437 bytes callers use for names and the UTF-8 the tables hold. A note's name is
// tidied before it is written and stored twice: as text to show, and as a NameKey blob by which
// notes are matched, sorted and grouped. Writes run inside a Transaction and count once commit()
// is reached. The watch list is replaced as a whole, its order held in a position column.
constexpr const char* kNoteColumns = "SELECT id, name, note, created, changed FROM notes";

// Columns are read by position, so this must keep step with the order in kNoteColumns.
Note noteOf(const Statement& s) {
    Note n;
    n.id = s.integer(0);
    std::string name;
    // A stored name with a character code page 437 lacks keeps its UTF-8 form here, so the note is
    // still listed; names() leaves such a name out.
    if (!Utf8ToCp437(s.text(1), name)) name = s.text(1);
    n.name = std::move(name);
    n.text = s.text(2);
    n.created = s.integer(3);
    n.changed = s.integer(4);
    return n;
}

// Called before a transaction is opened, so a blank name throws with the database untouched.
std::string tidied(std::string_view name) {
    std::string t = TidyName(name);
    if (t.empty()) throw std::invalid_argument("a note needs a name");
    return t;
}

// Three bytes are enough, since code page 437 has no character above U+FFFF. U+00E9 becomes C3 A9,
// and U+2500 becomes E2 94 80.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) appendUtf8(out, cp437ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

// Decodes to UTF-16 first and clears `bytes` only once all the input has decoded, so malformed
// UTF-8 leaves the caller's string as it was.
bool Utf8ToCp437(std::string_view utf8, std::string& bytes) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many bytes follow. A stray continuation byte or a four-byte lead
        // gives -1 and is refused; the latter could only name a character beyond code page 437.
        const int more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : -1;
        // The sign is tested first because -1 would turn into a huge size_t. The second test
        // catches a sequence cut off by the end: a lone C3 as last byte has i + 1 equal to the
        // size.
        if (more < 0 || i + static_cast<std::size_t>(more) >= utf8.size()) return false;
        char32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : (b & 0x0F);
        for (int k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3, then (3 << 6) | 0x29 gives
            // E9.
            c = (c << 6) | (n & 0x3F);
        }
        units.push_back(static_cast<char16_t>(c));
        i += static_cast<std::size_t>(more) + 1;
    }
    bytes.clear();
    return utf16ToCp437(units, bytes);
}

std::int64_t NoteBook::add(std::string_view name, std::string_view text, std::int64_t when) {
    const std::string n = tidied(name);
    Transaction t(db_, "add the note");
    Statement s(db_, "INSERT INTO notes(name, name_key, note, created, changed) VALUES(?, ?, ?, ?, ?)", "add the note");
    s.bind(1, Cp437ToUtf8(n)).bindBlob(2, NameKey(n)).bind(3, text).bind(4, when).bind(5, when);
    s.step();
    // Read before the commit, while no later insert can have replaced it.
    const std::int64_t id = db_.lastInsertId();
    t.commit();
    return id;
}

void NoteBook::update(std::int64_t id, std::string_view name, std::string_view text, std::int64_t when) {
    const std::string n = tidied(name);
    Transaction t(db_, "change the note");
    // The name and its key change together, or of() would go on finding the note under its old
    // name. The creation date stays, and an id that no note has changes nothing.
    Statement s(db_, "UPDATE notes SET name = ?, name_key = ?, note = ?, changed = ? WHERE id = ?", "change the note");
    s.bind(1, Cp437ToUtf8(n)).bindBlob(2, NameKey(n)).bind(3, text).bind(4, when).bind(5, id);
    s.step();
    t.commit();
}

void NoteBook::remove(std::int64_t id) {
    Transaction t(db_, "delete the note");
    Statement s(db_, "DELETE FROM notes WHERE id = ?", "delete the note");
    s.bind(1, id);
    s.step();
    t.commit();
}

std::vector<Note> NoteBook::all() const {
    // Sorting by key brings the spellings of a name together; the id settles the order of notes
    // created in the same second.
    Statement s(db_, std::string(kNoteColumns) + " ORDER BY name_key, created, id", "read the notes");
    std::vector<Note> notes;
    while (s.step()) notes.push_back(noteOf(s));
    return notes;
}

std::vector<Note> NoteBook::of(std::string_view name) const {
    Statement s(db_, std::string(kNoteColumns) + " WHERE name_key = ? ORDER BY created, id", "read the notes");
    // Bound as a blob because it was stored as one: SQLite never treats a blob and a text as
    // equal.
    s.bindBlob(1, NameKey(name));
    std::vector<Note> notes;
    while (s.step()) notes.push_back(noteOf(s));
    return notes;
}

std::vector<std::string> NoteBook::names() const {
    // Grouping by key gives one row per name, in one of its stored spellings.
    Statement s(db_, "SELECT name FROM notes GROUP BY name_key ORDER BY name_key", "read the notes");
    std::vector<std::string> names;
    while (s.step()) {
        std::string name;
        if (Utf8ToCp437(s.text(0), name)) names.push_back(std::move(name));
    }
    return names;
}

std::size_t NoteBook::import(const std::vector<Note>& notes) {
    Transaction t(db_, "import the notes");
    // Looks inside the open transaction, so it also sees rows added earlier in this loop: a note
    // listed twice in `notes` goes in once. The changed date plays no part in the comparison.
    Statement there(db_, "SELECT 1 FROM notes WHERE name_key = ? AND note = ? AND created = ?", "import the notes");
    Statement add(db_, "INSERT INTO notes(name, name_key, note, created, changed) VALUES(?, ?, ?, ?, ?)",
                  "import the notes");
    std::size_t added = 0;
    for (const Note& note : notes) {
        // TidyName is called directly, not through tidied(), so a blank name skips one note and
        // does not end the import with an exception.
        const std::string n = TidyName(note.name);
        if (n.empty()) continue;
        there.bindBlob(1, NameKey(n)).bind(2, note.text).bind(3, note.created);
        const bool found = there.step();
        // Reset before the `continue`, since SQLite takes no new bindings on a statement that is
        // still part way through its rows.
        there.reset();
        if (found) continue;
        add.bind(1, Cp437ToUtf8(n)).bindBlob(2, NameKey(n)).bind(3, note.text).bind(4, note.created);
        add.bind(5, note.changed ? note.changed : note.created);
        add.step();
        add.reset();
        ++added;
    }
    t.commit();
    return added;
}

std::vector<std::string> LoadWatchNames(HistoryDb& db) {
    Statement s(db, "SELECT name FROM watch ORDER BY position", "read the watch list");
    std::vector<std::string> names;
    while (s.step()) {
        std::string name;
        if (Utf8ToCp437(s.text(0), name)) names.push_back(std::move(name));
    }
    return names;
}

namespace {
// Opens no transaction itself: the caller must hold one, or a failure after the delete could lose
// the old list.
void writeWatchNames(HistoryDb& db, const std::vector<std::string>& names) {
    db.exec("DELETE FROM watch", "save the watch list");
    Statement s(db, "INSERT INTO watch(position, name) VALUES(?, ?)", "save the watch list");
    std::int64_t position = 0;
    for (const std::string& name : names) {
        s.bind(1, position++).bind(2, Cp437ToUtf8(name));
        s.step();
        s.reset();
    }
}
}  // namespace

void SaveWatchNames(HistoryDb& db, const std::vector<std::string>& names) {
    Transaction t(db, "save the watch list");
    writeWatchNames(db, names);
    t.commit();
}

bool MoveWatchNames(HistoryDb& db, const std::vector<std::string>& names) {
    Transaction t(db, "take in the watch list");
    Statement moved(db, "SELECT 1 FROM meta WHERE key = 'watch moved'", "take in the watch list");
    // Nothing has been written yet, so leaving without a commit loses nothing.
    if (moved.step()) return false;
    Statement any(db, "SELECT 1 FROM watch LIMIT 1", "take in the watch list");
    if (!any.step()) writeWatchNames(db, names);
    // The mark is set even when the list was left alone or `names` was empty, so a list the user
    // empties later is not filled again. It commits together with the names.
    db.exec("INSERT INTO meta(key, value) VALUES('watch moved', '1')", "take in the watch list");
    t.commit();
    return true;
}

}  // namespace morvanta
