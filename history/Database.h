// SPDX-License-Identifier: MIT
// The one database of what the program keeps beyond a day: the kept days, their line index, the
// notes and the watch list, in one SQLite file. Opened and brought to the present schema here;
// a database that is damaged, locked or newer than this program is reported, never fatal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace morvanta {

/// One connection; one per thread that uses the database.
class HistoryDb {
public:
    enum class State {
        Open,     ///< ready
        Renewed,  ///< the file was damaged: it was set aside and a new one started
        Locked,   ///< another program holds the file; nothing can be read or written this time
        Newer,    ///< made by a newer version of the program: left untouched
        Failed,   ///< cannot be opened at all (folder missing or not writable, ...)
    };

    /// The schema this program writes; older files are migrated when opened.
    static constexpr int kSchemaVersion = 2;

    /// Opens (or creates) `file` and migrates it. Never throws: state() and problem() tell what
    /// came of it. `busyMs` is how long a statement waits for another connection's lock; the
    /// open itself never waits: a file another program holds is Locked at once.
    explicit HistoryDb(std::filesystem::path file, int busyMs = 2000);
    /// Opens `file` brought only up to `version` (tests make older databases with it).
    HistoryDb(std::filesystem::path file, int busyMs, int version);
    ~HistoryDb();
    HistoryDb(const HistoryDb&) = delete;
    HistoryDb& operator=(const HistoryDb&) = delete;

    State state() const noexcept { return state_; }
    /// Usable for reading and writing (Open or Renewed).
    bool usable() const noexcept { return db_ != nullptr && (state_ == State::Open || state_ == State::Renewed); }
    /// What went wrong, for the status bar; empty when the state is Open.
    const std::string& problem() const noexcept { return problem_; }
    const std::filesystem::path& file() const noexcept { return file_; }
    /// The schema version of the file as it stands.
    int version() const;

    sqlite3* handle() const noexcept { return db_; }
    /// The row id of the last row this connection inserted.
    std::int64_t lastInsertId() const;
    /// Runs statements without results; throws IoError naming `operation`.
    void exec(const char* sql, const char* operation);
    /// Throws IoError for `operation` with SQLite's message when `rc` is an error.
    void check(int rc, const char* operation) const;
    /// Throws IoError unless the database is usable.
    void requireUsable(const char* operation) const;
    /// Instead of waiting a fixed time for a lock: a statement that meets one retries while
    /// `ours()` says the lock is held by work of this program that ends soon, at most `maxMs`,
    /// and fails at once otherwise.
    void waitWhile(std::function<bool()> ours, int maxMs);

private:
    void open(int busyMs, int version);
    void migrate(int version);
    void close() noexcept;
    void setAside();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    State state_ = State::Failed;
    std::string problem_;
    std::function<bool()> ours_;
    int oursMaxMs_ = 0;
};

/// A prepared statement with its values bound by position (from 1).
class Statement {
public:
    Statement(const HistoryDb& db, std::string_view sql, const char* operation);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    /// True while there is a row; throws IoError on an error.
    bool step();
    /// Ready to run again, the values kept.
    void reset();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    const HistoryDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
    const char* operation_;
};

/// A write transaction: begun at once, rolled back unless committed.
class Transaction {
public:
    Transaction(HistoryDb& db, const char* operation);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    HistoryDb& db_;
    const char* operation_;
    bool done_ = false;
};

}  // namespace morvanta
