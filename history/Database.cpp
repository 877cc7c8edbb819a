// SPDX-License-Identifier: MIT
#include "history/Database.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/IoError.h"

namespace morvanta {
namespace {

// Each step brings the schema from the version before it to its own; a file is migrated through
// every step it lacks, in one transaction.
constexpr const char* kMigrations[] = {
    // 1: the kept days, the notes, the watch list.
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE days(id INTEGER PRIMARY KEY AUTOINCREMENT, day_number INTEGER NOT NULL UNIQUE,"
    " race_date TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL, checksum TEXT NOT NULL,"
    " subscriber TEXT NOT NULL, tracks TEXT NOT NULL DEFAULT '', reports INTEGER NOT NULL DEFAULT 0,"
    " kept_at INTEGER NOT NULL);"
    "CREATE TABLE notes(id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key BLOB NOT NULL, note TEXT NOT NULL,"
    " created INTEGER NOT NULL, changed INTEGER NOT NULL);"
    "CREATE INDEX notes_by_name ON notes(name_key);"
    "CREATE TABLE watch(position INTEGER PRIMARY KEY, name TEXT NOT NULL);",
    // 2: the index of the kept days' lines. Contentless (the lines are in the kept day files),
    // without positions (every candidate line is checked against its text), on the folded
    // bytes with every other byte than a letter or digit made a blank.
    "ALTER TABLE days ADD COLUMN indexed INTEGER NOT NULL DEFAULT 0;"
    "CREATE VIRTUAL TABLE lines USING fts5(text, content='', columnsize=0, detail=none, tokenize='ascii');",
};
// One step per version: kMigrations[0] leads to version 1 and kMigrations[1] to version 2. A new
// step therefore has to raise kSchemaVersion too, or this does not compile.
static_assert(std::size(kMigrations) == HistoryDb::kSchemaVersion);

// Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY. Without the mask such variants would miss their branch in open().
bool isBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }
bool isDamage(int rc) { return (rc & 0xFF) == SQLITE_NOTADB || (rc & 0xFF) == SQLITE_CORRUPT; }

// The first free name of the form FILE.damaged, FILE.damaged-2, ...
std::filesystem::path asideName(const std::filesystem::path& file) {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::filesystem::path p = file;
        p += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        if (!std::filesystem::exists(p, ec)) return p;
    }
}

}  // namespace

HistoryDb::HistoryDb(std::filesystem::path file, int busyMs) : HistoryDb(std::move(file), busyMs, kSchemaVersion) {}

// `version` must not exceed kSchemaVersion, because migrate() uses every number below it as an
// index into kMigrations.
HistoryDb::HistoryDb(std::filesystem::path file, int busyMs, int version) : file_(std::move(file)) {
    open(busyMs, version);
    if (state_ == State::Renewed) {
        // The damaged file is kept for whoever wants to look at it; this one starts empty.
        const std::string why = problem_;
        open(busyMs, version);
        // open() clears problem_, hence the copy taken before it. When the second attempt
        // succeeds, the user still learns of the damage; when it fails, its own state and message
        // stand.
        if (state_ == State::Open) {
            state_ = State::Renewed;
            problem_ = why;
        }
    }
}

HistoryDb::~HistoryDb() { close(); }

void HistoryDb::close() noexcept {
    // With close_v2 a connection that still has unfinalized statements lingers until the last of
    // them is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void HistoryDb::open(int busyMs, int version) {
    close();
    state_ = State::Failed;
    problem_.clear();
    int rc =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a connection even when opening fails. It holds the error message and
    // still has to be closed; a null one means there was no memory for it.
    if (rc != SQLITE_OK) {
        problem_ = std::string("cannot open ") + file_.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        close();
        return;
    }
    sqlite3_extended_result_codes(db_, 1);
    // What no statement below can tell apart from a sound file: a file that is not a database.
    // Read without waiting: in WAL mode only a program that holds the whole file blocks a
    // reader, and it may hold it for hours.
    sqlite3_busy_timeout(db_, 0);
    // Opening alone does not read the file's content, so this query is the first to meet a foreign
    // or damaged header.
    rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(db_, busyMs);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // In WAL mode FULL syncs the log at each commit, so a committed change survives a power loss.
    // KeptDays relies on this when it deletes day files right after the commit that drops their
    // rows.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        try {
            const int have = this->version();
            // Compared with kSchemaVersion, not with `version`: a file at 2 opened with `version`
            // 1 is not refused, and is used as it stands.
            if (have > kSchemaVersion) {
                state_ = State::Newer;
                problem_ = file_.string() + " was written by a newer version of the program and is left as it is";
                close();
                return;
            }
            if (have < version) migrate(version);
            state_ = State::Open;
            return;
        } catch (const IoError&) {
            rc = sqlite3_extended_errcode(db_);
        }
    }
    // The message belongs to the connection, so it is copied before close(). The connection in
    // turn has to be closed before setAside() renames the file under it.
    const std::string why = sqlite3_errmsg(db_);
    close();
    if (isBusy(rc)) {
        state_ = State::Locked;
        problem_ = file_.string() + " is in use by another program (" + why + ")";
    } else if (isDamage(rc)) {
        setAside();
    } else {
        problem_ = "cannot open " + file_.string() + ": " + why;
    }
}

void HistoryDb::setAside() {
    const std::filesystem::path aside = asideName(file_);
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        problem_ = file_.string() + " is damaged and cannot be set aside: " + ec.message();
        return;
    }
    // The log and its index move along under matching names: a log left behind could be taken for
    // that of the new database. Either may be absent, so errors are ignored here.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path from = file_, to = aside;
        from += suffix;
        to += suffix;
        std::filesystem::rename(from, to, ec);
    }
    // Renewed without a connection is the signal for the constructor to open once more; after a
    // failed rename the state stays Failed.
    state_ = State::Renewed;
    problem_ = file_.string() + " was damaged: it is kept as " + aside.filename().string() + " and a new one was begun";
}

int HistoryDb::version() const {
    Statement s(*this, "PRAGMA user_version", "read the schema version");
    return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

void HistoryDb::migrate(int version) {
    Transaction t(*this, "migrate the database");
    // Read again inside the transaction: another copy may have migrated it meanwhile.
    for (int have = this->version(); have < version; ++have) {
        // A file at version 0 runs kMigrations[0] and is marked 1, then runs kMigrations[1] and is
        // marked 2. The mark is part of the transaction, so a failing step rolls back tables and
        // number together.
        exec(kMigrations[have], "migrate the database");
        exec(("PRAGMA user_version=" + std::to_string(have + 1)).c_str(), "migrate the database");
    }
    t.commit();
}

void HistoryDb::waitWhile(std::function<bool()> ours, int maxMs) {
    ours_ = std::move(ours);
    oursMaxMs_ = maxMs;
    if (!db_) return;
    static constexpr int kStepMs = 5;
    // This handler replaces the timeout set in open(), as a connection has one or the other. It is
    // given `this`, so the object must stay at its address, which the deleted copying ensures.
    sqlite3_busy_handler(
        db_,
        [](void* self, int tries) -> int {
            const auto* db = static_cast<const HistoryDb*>(self);
            // With a limit of 100 ms, tries 0 to 19 sleep 5 ms each, and try 20 gives up since 20
            // * 5 reaches 100. Returning 0 makes the waiting statement fail as busy.
            if (tries * kStepMs >= db->oursMaxMs_ || !db->ours_()) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
            return 1;
        },
        this);
}

// To be read straight after the INSERT it is meant for, as KeptDays::keep() does, because a later
// insert replaces the number.
std::int64_t HistoryDb::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void HistoryDb::exec(const char* sql, const char* operation) {
    requireUsable(operation);
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), operation);
}

void HistoryDb::check(int rc, const char* operation) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    // The message is that of the latest call on this connection, so a result has to be checked
    // before anything else runs on it.
    throw IoError(operation, file_.string(), db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
}

void HistoryDb::requireUsable(const char* operation) const {
    // Tests db_ rather than usable(), because version() and migrate() come through here during
    // open(), while state_ is still Failed.
    if (!db_) throw IoError(operation, file_.string(), problem_.empty() ? "the database is not open" : problem_);
}

Statement::Statement(const HistoryDb& db, std::string_view sql, const char* operation)
    : db_(db), operation_(operation) {
    db.requireUsable(operation);
    // If this throws, the destructor does not run, but nothing leaks: a failed prepare leaves
    // stmt_ null. Only the first statement in `sql` is compiled.
    db.check(sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr), operation);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::int64_t value) {
    db_.check(sqlite3_bind_int64(stmt_, index, value), operation_);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller may reuse or free its
    // buffer before step().
    db_.check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
              operation_);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    db_.check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT),
              operation_);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_.check(rc, operation_);
    return false;
}

// A statement that has been stepped refuses new values until it is reset, hence the bind, step,
// reset round in putLines(). The result is ignored because it only repeats an error step() has
// already thrown.
void Statement::reset() { sqlite3_reset(stmt_); }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
    // Read as a blob, the bytes come unconverted and with their length, so embedded zeros survive.
    // NULL and an empty value both give "", and isNull() tells them apart.
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(HistoryDb& db, const char* operation) : db_(db), operation_(operation) {
    db_.requireUsable(operation);
    // IMMEDIATE takes the write lock now, so what is read inside the transaction cannot be changed
    // by another connection before the writes that depend on it.
    db_.check(sqlite3_exec(db_.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), operation);
}

Transaction::~Transaction() {
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.check(sqlite3_exec(db_.handle(), "COMMIT", nullptr, nullptr, nullptr), operation_);
    // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace morvanta
