// SPDX-License-Identifier: MIT
// Notes and the watch list in a real database file, and the notes' CSV round trip.
#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/Notes.h"
#include "history/NotesCsv.h"
#include "tests/history/HistoryFixture.h"

namespace morvanta {
namespace {

// Checks notes, the watch list and the notes' CSV form against a real database file, made new for
// each test in its own folder. Notes go in through the fixture's book and are read back through
// it, through a second connection, or after a CSV import into another database. The members go in
// reverse order, so the database is gone before its folder.
class Notes : public ::testing::Test {
protected:
    test::TempDir dir{"history-notes"};
    std::filesystem::path file = dir.path() / "history.sqlite";
    HistoryDb db{file};
    NoteBook book{db};
};

TEST_F(Notes, AreKeptByNameWhateverItsCaseAndSurviveReopening) {
    const std::int64_t a = book.add("  Caf\x82   Noir ", "blocked in the stretch", 1000);
    book.add("CAF\x90 NOIR", "bet next time", 2000);
    book.add("Dark Horse", "sore", 1500);
    // Three notes give two names: 0x82 and 0x90 are the small and capital e acute of code page
    // 437, and the spare blanks of the first name were dropped.
    EXPECT_EQ(book.names(), (std::vector<std::string>{"Caf\x82 Noir", "Dark Horse"}));
    book.update(a, "Caf\x82 Noir", "blocked, then closed fast", 3000);
    book.remove(book.of("dark horse").at(0).id);
    // The first connection is still open, so this one sees only what has reached the file.
    HistoryDb again(file);
    const std::vector<Note> notes = NoteBook(again).of("caf\x82 noir");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].name, "Caf\x82 Noir");
    EXPECT_EQ(notes[0].text, "blocked, then closed fast");
    EXPECT_EQ(notes[0].created, 1000);
    EXPECT_EQ(notes[0].changed, 3000);
    EXPECT_EQ(notes[1].text, "bet next time");
    EXPECT_EQ(NoteBook(again).names().size(), 1u);
    EXPECT_THROW(book.add("   ", "x", 1), std::invalid_argument);
}

TEST_F(Notes, TheWatchListOfAnEarlierVersionMovesInOnce) {
    EXPECT_TRUE(MoveWatchNames(db, {"Dark Horse", "Silver Tide"}));
    EXPECT_EQ(LoadWatchNames(db), (std::vector<std::string>{"Dark Horse", "Silver Tide"}));
    // Saving replaces the whole stored list, so Dark Horse is gone from here on.
    SaveWatchNames(db, {"Silver Tide"});
    // A later start finds the old names still in the settings: they do not come back.
    EXPECT_FALSE(MoveWatchNames(db, {"Dark Horse", "Silver Tide"}));
    EXPECT_EQ(LoadWatchNames(db), std::vector<std::string>{"Silver Tide"});
}

TEST_F(Notes, CsvRoundTripKeepsQuotesCommasAndLineBreaks) {
    const char* texts[] = {
        "plain",
        "say \"hi\", then go",
        "line one\r\nline two\nline three",
        "  spaces kept  ",
        "\xE2\x82\xAC 5 on the nose, caf\xC3\xA9",  // UTF-8: a euro sign, an accented letter
        "",
        "\"",
        ",",
    };
    std::int64_t when = 1579300000;
    // No time falls on a full minute, so a CSV form that lost the seconds would fail the
    // comparison below.
    for (const char* t : texts) book.add("Caf\x82 Noir, \"the\" horse", t, when += 61);
    book.add("Dark Horse", "x", when += 3600);
    const std::vector<Note> before = book.all();
    const std::string csv = NotesToCsv(before);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Name,Note,Created,Changed");
    // The name's 0x82 leaves as the UTF-8 bytes C3 A9, and each quote inside a quoted field is
    // doubled.
    EXPECT_NE(csv.find("\"Caf\xC3\xA9 Noir, \"\"the\"\" horse\",\"say \"\"hi\"\", then go\","), std::string::npos);

    const CsvNotes read = NotesFromCsv(csv);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.notes.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(read.notes[i].name, before[i].name);
        EXPECT_EQ(read.notes[i].text, before[i].text);
        EXPECT_EQ(read.notes[i].created, before[i].created);
        EXPECT_EQ(read.notes[i].changed, before[i].changed);
    }
    test::TempDir other("history-import");
    HistoryDb fresh(other.path() / "history.sqlite");
    NoteBook into(fresh);
    // Eight of the nine notes share one name, so more than the name decides whether a note is
    // there already.
    EXPECT_EQ(into.import(read.notes), before.size());
    EXPECT_EQ(into.import(read.notes), 0u);  // the same notes again are there already
    EXPECT_EQ(NotesToCsv(into.all()), csv);
}

// A fault does not empty the result: kept is how many notes come back along with the error.
struct BadCsv {
    const char* name;
    const char* csv;
    std::size_t kept;
    const char* error;
};

class CsvFaults : public ::testing::TestWithParam<BadCsv> {};

TEST_P(CsvFaults, AreNamedWithTheirLine) {
    const CsvNotes read = NotesFromCsv(GetParam().csv);
    EXPECT_EQ(read.notes.size(), GetParam().kept);
    EXPECT_EQ(read.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvFaults,
                         ::testing::Values(BadCsv{"open_quote", "Name,Note\r\nA,ok\r\nB,\"never closed\r\n", 1,
                                                  "line 3: a quoted field is not closed"},
                                           BadCsv{"no_header", "A,B\r\n", 0,
                                                  "line 1: the columns Name and Note are missing"},
                                           BadCsv{"bad_date", "Name,Note,Created\r\nA,x,yesterday\r\n", 0,
                                                  "line 2: \"yesterday\" is no date"},
                                           BadCsv{"spreadsheet_form", "\xEF\xBB\xBFNote,Name\nx,A\n\ny,B\n", 2, ""},
                                           BadCsv{"name_not_in_reports", "Name,Note\r\n\xE2\x82\xAC,x\r\n", 0,
                                                  "line 2: the name is empty or has a character reports cannot hold"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvanta
