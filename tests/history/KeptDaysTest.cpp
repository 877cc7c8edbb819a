// SPDX-License-Identifier: MIT
// Keeping days and finding in them, against a real database file: a day kept twice, the limit,
// and the index's answers against a plain search of the same days' text.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <tuple>

#include "history/Database.h"
#include "history/KeptDays.h"
#include "history/PastSearch.h"
#include "platform/Cp437.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "search/WholeWords.h"
#include "tests/history/HistoryFixture.h"

namespace morvanta {
namespace {

class Kept : public ::testing::Test {
protected:
    test::TempDir dir{"history-days"};
    HistoryDb db{dir.path() / "history.sqlite"};
    KeptDays days{db, dir.path() / "days"};

    // A day file in the test's own folder (as Data/Morvanta.DAT would be).
    std::filesystem::path dayFile(const std::string& text, std::uint16_t dayNumber) {
        const std::filesystem::path p = dir.path() / ("in" + std::to_string(dayNumber) + ".DAT");
        test::WriteDayFile(p, text, dayNumber);
        return p;
    }
    // Keeps the file as the program does: opened as a file the user put in place.
    KeptDays::Kept keepFile(const std::filesystem::path& file, std::size_t limit = 400) {
        ByteFile in(file, ReadOrigin::Outside);
        return days.keep(in, "0000", limit);
    }
    std::int64_t keep(const std::string& text, std::uint16_t dayNumber, std::size_t limit = 400) {
        const KeptDays::Kept k = keepFile(dayFile(text, dayNumber), limit);
        days.index(k.id);
        return k.id;
    }
    std::size_t filesKept() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path() / "days"), {}));
    }
    std::vector<std::string> datesFound(std::string_view needle) {
        std::vector<std::string> dates;
        for (const PastDayHits& d : FindInPastDays(days, needle).days) dates.push_back(d.day.raceDate);
        return dates;
    }
};

TEST_F(Kept, ADayKeptTwiceIsKeptOnce) {
    const std::string text = test::MadeUpDayText(1, 3, {"  Quartermaster"});
    const std::int64_t first = keep(text, 16852);
    const KeptDays::Kept again = keepFile(dayFile(text, 16852));
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.id, first);
    days.index(again.id);
    EXPECT_EQ(days.list().size(), 1u);
    EXPECT_EQ(filesKept(), 1u);
    ASSERT_EQ(FindInPastDays(days, "Quartermaster").hitCount, 1u);
}

TEST_F(Kept, AnotherFileOfTheSameRaceDateReplacesTheKeptOne) {
    keep(test::MadeUpDayText(1, 2, {"  Quartermaster"}), 16852);
    const KeptDays::Kept k = keepFile(dayFile(test::MadeUpDayText(2, 2, {"  Lamplighter"}), 16852));
    days.index(k.id);
    EXPECT_TRUE(k.added);
    EXPECT_EQ(k.removed.size(), 1u);
    EXPECT_EQ(days.list().size(), 1u);
    EXPECT_EQ(filesKept(), 1u);
    EXPECT_TRUE(datesFound("Quartermaster").empty());
    EXPECT_EQ(datesFound("Lamplighter"), std::vector<std::string>{"Sat 18-Jan-2020"});
    // The replaced day's lines were taken out of the index word for word.
    db.exec("INSERT INTO lines(lines) VALUES('integrity-check')", "test");
}

// Files may not grow past `bytes` while it lasts, as on a disk that is full: a write beyond
// fails (with the signal it would send ignored), whoever runs the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : signal_(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit tight = old_;
        tight.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*signal_)(int);
};

// A file of the same race date whose copy fails leaves the kept day as it was, its file and its
// lines with its row; with room again it replaces the day, and one file stays.
TEST_F(Kept, AReplacementWhoseCopyFailsLeavesTheKeptDay) {
    keep(test::MadeUpDayText(1, 2, {"  Quartermaster"}), 16852);
    const KeptDay before = days.list().at(0);
    const std::filesystem::path newer = dayFile(test::MadeUpDayText(2, 2, {"  Lamplighter"}), 16852);
    ASSERT_GT(std::filesystem::file_size(newer), 4096u);
    {
        ByteFile in(newer, ReadOrigin::Outside);
        const FileSizeLimit full(4096);
        EXPECT_THROW(days.keep(in, "0000", 400), IoError);
    }
    ASSERT_EQ(days.list().size(), 1u);
    EXPECT_EQ(days.list().at(0).checksum, before.checksum);
    EXPECT_EQ(datesFound("Quartermaster"), std::vector<std::string>{"Sat 18-Jan-2020"});
    EXPECT_TRUE(datesFound("Lamplighter").empty());
    EXPECT_EQ(filesKept(), 1u);

    const KeptDays::Kept k = keepFile(newer);
    days.index(k.id);
    EXPECT_TRUE(k.added);
    EXPECT_EQ(filesKept(), 1u);
    EXPECT_FALSE(std::filesystem::exists(before.file));
    EXPECT_TRUE(datesFound("Quartermaster").empty());
    EXPECT_EQ(datesFound("Lamplighter"), std::vector<std::string>{"Sat 18-Jan-2020"});
    db.exec("INSERT INTO lines(lines) VALUES('integrity-check')", "test");
}

TEST_F(Kept, TheOldestRaceDatesGoBeyondTheLimit) {
    // Kept out of date order: the limit goes by race date, not by when a day came.
    const std::uint16_t order[] = {16821, 16819, 16823, 16820, 16822};
    for (const std::uint16_t d : order) keep(test::MadeUpDayText(d, 2, {"  Marker" + std::to_string(d)}), d, 3);
    const std::vector<KeptDay> list = days.list();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].dayNumber, 16823);
    EXPECT_EQ(list[2].dayNumber, 16821);
    EXPECT_EQ(filesKept(), 3u);
    EXPECT_TRUE(datesFound("Marker16819").empty());
    EXPECT_TRUE(datesFound("Marker16820").empty());
    EXPECT_EQ(datesFound("Marker16821").size(), 1u);
    // A lower limit set later takes effect at once.
    EXPECT_EQ(days.trim(1).size(), 2u);
    EXPECT_EQ(days.list().at(0).dayNumber, 16823);
    EXPECT_EQ(filesKept(), 1u);
    db.exec("INSERT INTO lines(lines) VALUES('integrity-check')", "test");
}

TEST_F(Kept, HitsNameTheirDayReportRaceAndLineNewestFirst) {
    keep(test::MadeUpDayText(1, 2, {"  Quartermaster in the first"}), 16852);
    keep(test::MadeUpDayText(2, 2, {"  Quartermaster again"}), 16859);
    const PastSearchOutcome found = FindInPastDays(days, "QUARTERMASTER");
    ASSERT_EQ(found.days.size(), 2u);
    EXPECT_EQ(found.days[0].day.raceDate, "Sat 25-Jan-2020");
    EXPECT_EQ(found.days[1].day.raceDate, "Sat 18-Jan-2020");
    const PastHit& hit = found.days[1].hits.at(0);
    EXPECT_EQ(hit.report, "E10Aqu");
    EXPECT_EQ(hit.line, 1u);
    EXPECT_EQ(hit.race, 0);
    EXPECT_EQ(hit.excerpt.substr(hit.column, hit.length), "Quartermaster");
    EXPECT_EQ(hit.lineColumn, 2u);
    // A name in a later race of a later report.
    const PastSearchOutcome tides = FindInPastDays(days, "Silver Tide");
    ASSERT_FALSE(tides.days.empty());
    for (const PastHit& h : tides.days[0].hits) {
        EXPECT_GE(h.race, 1) << h.excerpt;
        EXPECT_LE(h.race, 3) << h.excerpt;
    }
}

TEST_F(Kept, EachNameIsLastSeenInTheNewestOtherDayThatHoldsIt) {
    const std::string lateRace =
        "\x0C"
        "Daily Report @X20Sar page 1\r\n"
        "  Race 4    Track   6.0f Dirt                  ID: 1004\r\n"
        "  5 \xB3Nightjar\xB3 (A. Rivera) 3-1\r\n";
    keep(test::MadeUpDayText(1, 2, {"  Quartermaster", "  Lamplighter"}), 16852);  // Sat 18-Jan-2020
    keep(test::MadeUpDayText(2, 2, {"  Quartermaster"}) + lateRace, 16859);        // Sat 25-Jan-2020
    keep(test::MadeUpDayText(3, 2), 16866);                                        // Sat 01-Feb-2020
    const std::vector<std::string> names{"QUARTERMASTER", "Lamplighter", "Nightjar", "Quarter", "Nobody Here"};
    struct Case {
        const char* skip;
        std::vector<std::optional<LastSeen>> seen;
    };
    const std::optional<LastSeen> none;
    const Case cases[] = {
        {"",
         {LastSeen{"Sat 25-Jan-2020", "E10Aqu", 0, 1}, LastSeen{"Sat 18-Jan-2020", "E10Aqu", 0, 2},
          LastSeen{"Sat 25-Jan-2020", "X20Sar", 4, 2}, none, none}},
        // The day on show is passed over: the name's place before it.
        {"Sat 25-Jan-2020",
         {LastSeen{"Sat 18-Jan-2020", "E10Aqu", 0, 1}, LastSeen{"Sat 18-Jan-2020", "E10Aqu", 0, 2}, none, none, none}},
    };
    for (const Case& c : cases) {
        const auto seen = FindLastSeen(days, names, c.skip);
        ASSERT_EQ(seen.size(), names.size());
        for (std::size_t n = 0; n < names.size(); ++n) {
            SCOPED_TRACE(names[n] + " skipping '" + c.skip + "'");
            ASSERT_EQ(seen[n].has_value(), c.seen[n].has_value());
            if (!seen[n]) continue;
            EXPECT_EQ(seen[n]->raceDate, c.seen[n]->raceDate);
            EXPECT_EQ(seen[n]->report, c.seen[n]->report);
            EXPECT_EQ(seen[n]->race, c.seen[n]->race);
            EXPECT_EQ(seen[n]->line, c.seen[n]->line);
        }
    }
}

TEST_F(Kept, ADayWhoseFileWentIsNamedAndTheOthersAreSearched) {
    keep(test::MadeUpDayText(1, 2, {"  Quartermaster"}), 16852);
    keep(test::MadeUpDayText(2, 2, {"  Quartermaster"}), 16859);
    std::filesystem::remove(days.list().at(0).file);
    const PastSearchOutcome found = FindInPastDays(days, "Quartermaster");
    EXPECT_EQ(found.unreadable, std::vector<std::string>{"Sat 25-Jan-2020"});
    ASSERT_EQ(found.days.size(), 1u);
    EXPECT_EQ(found.days[0].day.raceDate, "Sat 18-Jan-2020");
}

// A header claiming more blocks than a race day holds (a missing block repeats the last one, so
// a few kilobytes could decode to 256 MB) is refused as the start-up refuses it: a day file so
// made is not kept, and a kept file whose header was changed so is not opened.
TEST_F(Kept, AHeaderClaimingMoreThanARaceDayIsRefused) {
    // The same day file, its header made to claim 65535 blocks; written in place of `file`.
    const auto writeLying = [](const std::filesystem::path& from, const std::filesystem::path& file) {
        std::string bytes = test::ReadBytes(from);
        bytes[0] = bytes[1] = '\xFF';
        std::filesystem::remove(file);
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    const auto expectRefused = [](const std::function<void()>& read, const std::filesystem::path& file) {
        try {
            read();
            ADD_FAILURE() << "the day was read";
        } catch (const IoError& error) {
            EXPECT_EQ(error.file(), file.string());
            EXPECT_NE(error.reason().find("claims 65535 blocks"), std::string::npos) << error.what();
        }
    };
    const std::filesystem::path lying = dir.path() / "lying.DAT";
    writeLying(dayFile(test::MadeUpDayText(1, 1), 16852), lying);
    expectRefused([&] { keepFile(lying); }, lying);
    EXPECT_TRUE(days.list().empty());

    keep(test::MadeUpDayText(1, 1, {"  Quartermaster"}), 16852);
    const KeptDay kept = days.list().at(0);
    writeLying(kept.file, kept.file);
    expectRefused([&] { days.reports(kept); }, kept.file);
    EXPECT_EQ(FindInPastDays(days, "Quartermaster").unreadable, std::vector<std::string>{kept.raceDate});
}

// The plain search the index must agree with: every report line, folded byte by byte, each
// place of the needle checked for words running on into it.
using Place = std::tuple<std::string, std::string, std::size_t>;  // race date, report, line

std::set<Place> plainSearch(const std::vector<std::pair<std::string, std::string>>& texts, std::string_view needle,
                            bool wholeWords) {
    std::set<Place> places;
    std::string key(needle);
    for (char& c : key) c = static_cast<char>(cp437FoldCase(static_cast<unsigned char>(c)));
    for (const auto& [date, text] : texts) {
        std::string report;
        std::size_t line = 0;
        for (const std::string& l : splitTextLines(text)) {
            const std::size_t at = l.find('@');
            if (l.find('\x0C') != std::string::npos && at != std::string::npos) {
                report = l.substr(at + 1, l.find(' ', at) - at - 1);
                line = 0;
            } else {
                ++line;
            }
            if (report.empty()) continue;
            std::string folded = l;
            for (char& c : folded) c = static_cast<char>(cp437FoldCase(static_cast<unsigned char>(c)));
            for (std::size_t p = folded.find(key); p != std::string::npos; p = folded.find(key, p + 1)) {
                if (StandsAsWords(l, p, key.size(), wholeWords)) {
                    places.insert({date, report, line});
                    break;
                }
            }
        }
    }
    return places;
}

struct Query {
    const char* name;
    const char* needle;
    bool wholeWords;
};

class IndexAgainstPlainSearch : public Kept, public ::testing::WithParamInterface<Query> {};

TEST_P(IndexAgainstPlainSearch, FindsTheSameLines) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (unsigned d = 0; d < 6; ++d) {
        const auto dayNumber = static_cast<std::uint16_t>(16819 + 7 * d);
        const std::string text = test::MadeUpDayText(d + 10, 4);
        keep(text, dayNumber);
        texts.emplace_back(days.list().at(0).raceDate, text);
    }
    const std::set<Place> want = plainSearch(texts, GetParam().needle, GetParam().wholeWords);
    std::set<Place> got;
    PastSearchOptions options;
    options.wholeWords = GetParam().wholeWords;
    for (const PastDayHits& d : FindInPastDays(days, GetParam().needle, options).days)
        for (const PastHit& h : d.hits) got.insert({d.day.raceDate, h.report, h.line});
    EXPECT_EQ(got, want);
    if (std::string_view(GetParam().name) != "inside_a_word") EXPECT_FALSE(want.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Needles, IndexAgainstPlainSearch,
    ::testing::Values(Query{"one_word", "tide", true}, Query{"two_words_any_case", "sILVER tIDE", true},
                      Query{"apostrophe", "O'Brien", true}, Query{"accented_either_case", "caf\x90 noir", true},
                      Query{"accented_word_start",
                            "\x8E"
                            "rik",
                            true},
                      Query{"dot_and_blank", "Mr. X", true}, Query{"hyphen", "blue-moon", true},
                      Query{"number", "1003", true}, Query{"word_begins", "run", false},
                      Query{"word_begins_two_words", "silver t", false}, Query{"inside_a_word", "ilver", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Kept, ATextWithoutLetterOrDigitIsNotSearchable) {
    keep(test::MadeUpDayText(1, 1), 16819);
    EXPECT_FALSE(FindInPastDays(days, "\xB3 -").searchable);
    EXPECT_TRUE(FindInPastDays(days, "zzz").searchable);
}

}  // namespace
}  // namespace morvanta
