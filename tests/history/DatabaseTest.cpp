// SPDX-License-Identifier: MIT
// The database file itself: made new, migrated from an older schema, a newer one left alone,
// a damaged file set aside, a file another program holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "history/Database.h"
#include "history/KeptDays.h"
#include "history/Notes.h"
#include "history/PastSearch.h"
#include "platform/IoError.h"
#include "tests/history/HistoryFixture.h"

namespace morvanta {
namespace {

using test::ReadBytes;

// Puts a history file into a given condition, opens HistoryDb on it, and checks the state, the
// problem text and what NoteBook, KeptDays or the watch names can then do. The condition comes
// from an earlier handle, from raw bytes, or from a second plain SQLite connection that holds a
// lock. Inner scopes matter: they end one handle or stream before the next one opens the file. A
// state that is not usable shows up as an IoError on the first use, not when the file is opened.
class Database : public ::testing::Test {
protected:
    test::TempDir dir{"history-db"};
    // Built from dir, so it has to stay declared after it; members are initialized in order of
    // declaration.
    std::filesystem::path file = dir.path() / "history.sqlite";
};

TEST_F(Database, NewFileHasThePresentSchemaInWalMode) {
    HistoryDb db(file);
    ASSERT_EQ(db.state(), HistoryDb::State::Open) << db.problem();
    EXPECT_EQ(db.version(), HistoryDb::kSchemaVersion);
    {
        Statement mode(db, "PRAGMA journal_mode", "test");
        ASSERT_TRUE(mode.step());
        EXPECT_EQ(mode.text(0), "wal");
    }
    NoteBook notes(db);
    notes.add("Silver Tide", "blocked in the stretch", 100);
    EXPECT_EQ(notes.all().size(), 1u);
}

TEST_F(Database, OlderSchemaIsMigratedWithEverythingKept) {
    const std::filesystem::path days = dir.path() / "days";
    std::filesystem::create_directories(days);
    const std::string text = test::MadeUpDayText(3, 2, {"  only here: Quartermaster"});
    test::WriteDayFile(days / "day.DAT", text, 16852);
    {
        // The last argument holds the file at schema 1, which the next line confirms; the later
        // open without it does the migrating.
        HistoryDb old(file, 2000, 1);
        ASSERT_EQ(old.version(), 1);
        NoteBook(old).add("Silver Tide", "likes mud", 50);
        SaveWatchNames(old, {"Dark Horse", "Caf\x82 Noir"});
        // A day as the first schema kept it: before there was an index.
        std::string bytes = ReadBytes(days / "day.DAT");
        std::string checksum;
        {
            // 64-bit FNV-1a: xor the byte in, then multiply, wrapping at 64 bits. The cast keeps
            // bytes from 0x80 up from being sign-extended. The buffer takes 16 zero-padded hex
            // digits and the terminating null.
            std::uint64_t h = 0xCBF29CE484222325ULL;
            for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
            char out[17];
            std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
            checksum = out;
        }
        // Written as plain SQL so that the row has only these columns. Its day number and file
        // name match the day.DAT written above.
        Statement add(old,
                      "INSERT INTO days(day_number, race_date, file, size, checksum, subscriber, kept_at)"
                      " VALUES(16852, 'Sat 18-Jan-2020', 'day.DAT', ?, ?, '0000', 1)",
                      "test");
        add.bind(1, static_cast<std::int64_t>(bytes.size())).bind(2, checksum);
        add.step();
    }
    HistoryDb db(file);
    ASSERT_EQ(db.state(), HistoryDb::State::Open) << db.problem();
    EXPECT_EQ(db.version(), HistoryDb::kSchemaVersion);
    EXPECT_EQ(NoteBook(db).of("SILVER TIDE").at(0).text, "likes mud");
    EXPECT_EQ(LoadWatchNames(db), (std::vector<std::string>{"Dark Horse", "Caf\x82 Noir"}));

    KeptDays kept(db, days);
    ASSERT_EQ(kept.list().size(), 1u);
    // Migration alone does not index the old day; indexPending does that and returns how many days
    // it took, here one. It runs before the search below, which looks for a word in that day.
    EXPECT_FALSE(kept.list()[0].indexed);
    EXPECT_EQ(kept.indexPending(), 1u);
    const PastSearchOutcome found = FindInPastDays(kept, "quartermaster");
    ASSERT_EQ(found.days.size(), 1u);
    EXPECT_EQ(found.days[0].day.raceDate, "Sat 18-Jan-2020");
    // The extra line goes into the first report, which MadeUpDayText numbers 10 and gives the
    // first track: E10Aqu. The second report is E11Bel, hence the tracks "Aqu Bel".
    EXPECT_EQ(found.days[0].hits.at(0).report, "E10Aqu");
    EXPECT_EQ(kept.list()[0].tracks, "Aqu Bel");
}

TEST_F(Database, NewerSchemaIsLeftUntouched) {
    { HistoryDb db(file); }
    {
        HistoryDb db(file);
        db.exec("PRAGMA user_version=99", "test");
    }
    // Read after the scope above has ended its handle: in WAL mode a change may stay in the log
    // until the last connection closes, and the comparison below looks at the main file only.
    const std::string before = ReadBytes(file);
    HistoryDb db(file);
    EXPECT_EQ(db.state(), HistoryDb::State::Newer);
    EXPECT_FALSE(db.usable());
    EXPECT_THROW(NoteBook(db).add("Silver Tide", "x", 1), IoError);
    EXPECT_EQ(ReadBytes(file), before);
}

struct Damage {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string bytes;  ///< what the file holds
};

class DamagedFile : public Database, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, IsSetAsideAndANewOneBegun) {
    {
        // The scope closes the stream, so the bytes are on disk before HistoryDb opens the file.
        std::ofstream out(file, std::ios::binary);
        out << GetParam().bytes;
    }
    HistoryDb db(file);
    ASSERT_EQ(db.state(), HistoryDb::State::Renewed) << db.problem();
    EXPECT_TRUE(db.usable());
    EXPECT_NE(db.problem().find("history.sqlite.damaged"), std::string::npos) << db.problem();
    std::filesystem::path aside = file;
    // Appends to the file name itself, giving history.sqlite.damaged; the operator /= would add a
    // path component instead.
    aside += ".damaged";
    EXPECT_EQ(ReadBytes(aside), GetParam().bytes);
    NoteBook(db).add("Silver Tide", "after the damage", 5);
    EXPECT_EQ(NoteBook(db).all().size(), 1u);
}

// Begins with SQLite's true 16-byte signature, so the file passes for a database at first sight,
// then ruins the rest of the 100-byte header: 15 characters + 1 null + 84 bytes of 0xFF. The null
// is added by itself because a string built from a literal stops at the first one.
std::string damagedHeader() {
    std::string bytes = "SQLite format 3";
    bytes += '\0';
    bytes += std::string(84, '\xFF');
    bytes.resize(4096, 'x');
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile,
                         ::testing::Values(Damage{"text", std::string(5000, 'x')},
                                           Damage{"ruined_header", damagedHeader()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Database, AWriterElsewhereLeavesReadingAndFailsWritingClearly) {
    { HistoryDb db(file); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // In WAL mode this shuts out other writers but not readers, so the open and the read below
    // still succeed.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO meta VALUES('x','y')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        HistoryDb db(file, 100);
        ASSERT_EQ(db.state(), HistoryDb::State::Open) << db.problem();
        EXPECT_TRUE(NoteBook(db).all().empty());
        // Caught by hand, not with EXPECT_THROW, because the message must also name the lock.
        try {
            NoteBook(db).add("Silver Tide", "x", 1);
            ADD_FAILURE() << "a note was written past another program's lock";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
        }
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    HistoryDb db(file, 100);
    NoteBook(db).add("Silver Tide", "x", 1);
    // One note, not two: the refused write left nothing behind.
    EXPECT_EQ(NoteBook(db).all().size(), 1u);
    sqlite3_close(other);
}

TEST_F(Database, AFileHeldWhollyByAnotherProgramIsReportedLocked) {
    { HistoryDb db(file); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // With this locking mode COMMIT ends the transaction but not the lock, which lasts until the
    // connection closes. Readers are therefore shut out too.
    ASSERT_EQ(sqlite3_exec(other,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO meta VALUES('x','y');"
                           "COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        // Said at once, whatever the statements' wait: another program may hold it for hours.
        const auto start = std::chrono::steady_clock::now();
        HistoryDb db(file, 2000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(db.state(), HistoryDb::State::Locked);
        EXPECT_FALSE(db.usable());
        EXPECT_NE(db.problem().find("in use"), std::string::npos) << db.problem();
        EXPECT_THROW(NoteBook(db).all(), IoError);
    }
    sqlite3_close(other);
    HistoryDb db(file, 100);
    EXPECT_EQ(db.state(), HistoryDb::State::Open) << db.problem();
}

TEST_F(Database, AConnectionThatWaitsOnlyForItsOwnWorkFailsAtOnceOnAnotherProgramsLock) {
    { HistoryDb db(file); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO meta VALUES('x','y')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    HistoryDb db(file, 0);
    ASSERT_EQ(db.state(), HistoryDb::State::Open) << db.problem();
    std::atomic<bool> ours{false};
    // The callback reads the flag by reference, so setting it later changes the answer without
    // another call.
    db.waitWhile([&ours] { return ours.load(); }, 5000);
    using Clock = std::chrono::steady_clock;
    // Not this program's lock: no wait.
    auto start = Clock::now();
    EXPECT_THROW(NoteBook(db).add("Silver Tide", "x", 1), IoError);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
    // This program's work in hand: the write waits until that work lets go.
    ours = true;
    // Lets go after 150 ms. The lower bound of 100 ms below proves that the write waited, with
    // slack for the time between starting this thread and taking the clock.
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    start = Clock::now();
    EXPECT_NO_THROW(NoteBook(db).add("Silver Tide", "x", 2));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
    // Must come before sqlite3_close, since the thread still uses that connection.
    release.join();
    EXPECT_EQ(NoteBook(db).all().size(), 1u);
    sqlite3_close(other);
}

TEST_F(Database, AMissingFolderFailsWithoutThrowing) {
    // SQLite creates a missing file but not a missing folder. The constructor records the failure,
    // and the exception comes with the first use.
    HistoryDb db(dir.path() / "no such folder" / "history.sqlite");
    EXPECT_EQ(db.state(), HistoryDb::State::Failed);
    EXPECT_FALSE(db.problem().empty());
    EXPECT_THROW(NoteBook(db).all(), IoError);
}

}  // namespace
}  // namespace morvanta
