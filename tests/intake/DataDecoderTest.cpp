// SPDX-License-Identifier: MIT
// Decoding the data file: the byte mapping, the subscriber placeholders, the block rules, the
// race date, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "intake/DataDecoder.h"
#include "intake/RaceDate.h"
#include "platform/IoError.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DataFileBytes.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

// Checks the way from the stored data file to the report text, in blocks of this size. The first
// block is a header with a block count and a day number; the blocks after it are mapped byte by
// byte, and placeholders in them are filled with the subscriber code. Tests build a file from
// plain text, decode it in a temporary working folder and compare the report text, the day handed
// to the callback and what a failure leaves behind. The last parts check where the code comes from
// and how a day number becomes a date.
constexpr std::size_t kBlock = 4096;

// The stored form of text bytes (the mapping is its own inverse, pinned by KnownBytes below).
using test::storedText;

// The decoder comes by reference because it carries an unfinished placeholder from one call to the
// next. The output is as long as the input, since filling a placeholder replaces bytes and adds
// none.
std::string decodeWith(BlockDecoder& decoder, std::string_view bytes) {
    std::string out(bytes.size(), '\0');
    decoder.decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
    return out;
}

// Builds the header block as it lies in the file, not mapped, with both numbers low byte first:
// day 15338 is 0x3BEA and is stored as EA 3B. The rest of the block is zero.
std::string header(std::uint16_t count, std::uint16_t day) {
    std::string h(kBlock, '\0');
    h[0] = static_cast<char>(count & 0xFF);
    h[1] = static_cast<char>(count >> 8);
    h[2] = static_cast<char>(day & 0xFF);
    h[3] = static_cast<char>(day >> 8);
    return h;
}

// Data block k (from 1) holds the text byte 'A' + k - 1 throughout.
std::string dataBlockText(int k) { return std::string(kBlock, static_cast<char>('A' + k - 1)); }

TEST(BlockDecoder, KnownBytes) {
    BlockDecoder decoder("K7Q2");
    EXPECT_EQ(decodeWith(decoder, "\xE9\xD9\xC9"), "abc");
    // The lengths are given because the literals hold a zero byte, which would otherwise end them
    // early.
    EXPECT_EQ(decodeWith(decoder, std::string("\xFF\x00\x12", 3)), std::string("\x00\xFF\xDE", 3));
    // EF decodes to 01, the placeholder marker.
    EXPECT_EQ(decodeWith(decoder, "\xEF\xE9\xE9\xE9\xE9"), "K7Q2a");
}

TEST(BlockDecoder, MappingIsItsOwnInverse) {
    BlockDecoder decoder("0000");
    for (int b = 0; b < 256; ++b) {
        // One decoder serves the whole loop, so a placeholder begun by either value would also
        // overwrite the bytes tried after it.
        if (b == 0x01 || b == 0xEF) continue;  // either side of the placeholder marker
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(decodeWith(decoder, decodeWith(decoder, byte)), byte) << "byte " << b;
    }
}

struct PlaceholderCase {
    const char* name;
    const char* code;
    std::string text;   // decoded form, 0x01 marks a placeholder
    std::size_t split;  // decoded in two calls at this offset, as two blocks are
    std::string expected;
};

class Placeholders : public ::testing::TestWithParam<PlaceholderCase> {};

// Both calls use the same decoder, so a placeholder still open at the split goes on in the second
// call. With a split of 0 the first call gets no bytes and the second gets them all.
TEST_P(Placeholders, FillSubscriberCode) {
    const auto& c = GetParam();
    BlockDecoder decoder(c.code);
    const std::string bytes = storedText(c.text);
    std::string out = decodeWith(decoder, std::string_view(bytes).substr(0, c.split));
    out += decodeWith(decoder, std::string_view(bytes).substr(c.split));
    EXPECT_EQ(out, c.expected);
}

// A marker and the three bytes after it become the four characters of the code. A second marker
// starts the code again: marker, a, b give K7Q, then marker, c, d, e give K7Q2. With the split at
// 4, the first call ends after K7 and the second begins with Q2. A code shorter than four is
// filled up with spaces, so the text keeps its length.
INSTANTIATE_TEST_SUITE_P(Decoding, Placeholders,
                         ::testing::Values(PlaceholderCase{"MarkerAndThreeBytes", "K7Q2",
                                                           "x\x01"
                                                           "abcy",
                                                           0, "xK7Q2y"},
                                           PlaceholderCase{"SecondMarkerRestarts", "K7Q2",
                                                           "\x01"
                                                           "ab\x01"
                                                           "cde",
                                                           0, "K7QK7Q2"},
                                           PlaceholderCase{"RunsOnIntoNextBlock", "K7Q2",
                                                           "xy\x01"
                                                           "abcz",
                                                           4, "xyK7Q2z"},
                                           PlaceholderCase{"MarkerLastOfBlock", "K7Q2",
                                                           "ab\x01"
                                                           "cdef",
                                                           3, "abK7Q2f"},
                                           PlaceholderCase{"ShortCodeFilledWithSpaces", "7",
                                                           "\x01"
                                                           "abcd",
                                                           0, "7   d"},
                                           PlaceholderCase{"EmptyCode", "",
                                                           "\x01"
                                                           "abcd",
                                                           0, "    d"},
                                           PlaceholderCase{"LongCodeGivesFirstFour", "ABCDEFG",
                                                           "\x01"
                                                           "abcd",
                                                           0, "ABCDd"}),
                         [](const auto& info) { return info.param.name; });

// ---- the data file ----------------------------------------------------------------------------

class DataFile : public ::testing::Test {
protected:
    void writeData(const std::string& bytes) { wf.write("Data/Morvanta.DAT", bytes); }

    // Gives back the day passed to the callback, or nothing if the callback was not run. An
    // exception from the decoding goes through to the test.
    std::optional<std::uint16_t> decode(std::string_view code = "K7Q2") {
        std::optional<std::uint16_t> day;
        DecodeDataFile(wf.folder(), code, [&](std::uint16_t d) { day = d; });
        return day;
    }

    test::TempWorkingFolder wf;
};

// The count is what the header claims and dataBlocks is what the file really holds; the cases let
// the two differ.
struct BlockCase {
    const char* name;
    std::uint16_t count;
    int dataBlocks;          // whole data blocks in the file after the header
    std::size_t tail;        // bytes of a partial block at the end
    std::vector<int> shown;  // which block each output block decodes (0 = the header)
};

class BlockRules : public DataFile, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockRules, ReportTextHasCountBlocks) {
    const auto& c = GetParam();
    const std::uint16_t day = 6696;
    std::string data = header(c.count, day);
    for (int k = 1; k <= c.dataBlocks; ++k) data += storedText(dataBlockText(k));
    // No whole block in these cases holds Z, so a partial block that was wrongly decoded would
    // show in the text.
    data += storedText(std::string(c.tail, 'Z'));
    writeData(data);

    EXPECT_EQ(decode(), day);
    std::string expected;
    // Where the header itself is decoded as data, its expected text is its stored form, as the
    // mapping is its own inverse. Day 6696 is stored as 28 1A, and neither it nor the counts used
    // put an EF in the header, so no placeholder starts there.
    for (const int k : c.shown) expected += k == 0 ? storedText(header(c.count, day)) : dataBlockText(k);
    EXPECT_EQ(wf.read("Morvanta.TXT"), expected);
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), data);
}

// The text has as many blocks as the header claims. Where the file has fewer whole blocks, the
// last whole one is repeated: a count of 4 with two data blocks gives 1, 2, 2, 2. With no whole
// data block that last one is the header, even if 4095 bytes follow it.
INSTANTIATE_TEST_SUITE_P(Decoding, BlockRules,
                         ::testing::Values(BlockCase{"EveryBlock", 3, 3, 0, {1, 2, 3}},
                                           BlockCase{"ExtraBlocksUnread", 2, 3, 0, {1, 2}},
                                           BlockCase{"MissingBlocksRepeatTheLast", 4, 2, 0, {1, 2, 2, 2}},
                                           BlockCase{"NoDataBlockRepeatsTheHeader", 2, 0, 0, {0, 0}},
                                           BlockCase{"ZeroCountGivesEmptyText", 0, 2, 0, {}},
                                           BlockCase{"PartialTailIgnored", 3, 1, 100, {1, 1, 1}},
                                           BlockCase{"TailOnlyIsNoBlock", 1, 0, kBlock - 1, {0}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DataFile, PlaceholderRunsAcrossBlockBoundary) {
    // The first block is 4094 letters, the marker and b, which fill it exactly; the placeholder
    // still needs c and d from the second block.
    writeData(header(2, 0) +
              storedText(std::string(kBlock - 2, 'a') + "\x01"
                                                        "b") +
              storedText("cde" + std::string(kBlock - 3, 'f')));
    decode("K7Q2");
    const std::string text = wf.read("Morvanta.TXT");
    ASSERT_EQ(text.size(), 2 * kBlock);
    // From offset 4093: the last a, then K7 at the end of the first block, Q2 at the start of the
    // second, and e as the first byte after the placeholder.
    EXPECT_EQ(text.substr(kBlock - 3, 6), "aK7Q2e");
}

// Read high byte first, the same two bytes would give 59963. A count of 0 needs no data block, yet
// the day is still reported and an empty report text written.
TEST_F(DataFile, HeaderDayNumberIsLittleEndian) {
    writeData(header(0, 15338));
    EXPECT_EQ(decode(), 15338);
    EXPECT_EQ(DayToDateText(15338), "Thu 26-Nov-2015");
    EXPECT_EQ(wf.read("Morvanta.TXT"), "");
}

// The parameter is the size of the data file, or nothing for no file at all.
class ShortDataFile : public DataFile, public ::testing::WithParamInterface<std::optional<std::size_t>> {};

TEST_P(ShortDataFile, FailsAndKeepsTheReportText) {
    // Asks whether a size is given, not whether it is above zero, so size 0 still writes an empty
    // file.
    if (GetParam()) writeData(std::string(*GetParam(), '\0'));
    wf.write("Morvanta.TXT", "old text\r\n");
    std::optional<std::uint16_t> day;
    EXPECT_THROW(DecodeDataFile(wf.folder(), "0000", [&](std::uint16_t d) { day = d; }), IoError);
    // Without a whole header block there is no day to report, so the callback must not have run.
    EXPECT_FALSE(day);
    EXPECT_EQ(wf.read("Morvanta.TXT"), "old text\r\n");
}

INSTANTIATE_TEST_SUITE_P(Decoding, ShortDataFile,
                         ::testing::Values(std::nullopt, std::optional<std::size_t>(0),
                                           std::optional<std::size_t>(kBlock - 1)),
                         [](const auto& info) {
                             return info.param ? "Bytes" + std::to_string(*info.param) : std::string("Missing");
                         });

TEST_F(DataFile, WriteProtectedDataFileDecodes) {
    const std::string data = header(1, 6696) + storedText(dataBlockText(1));
    writeData(data);
    // Run as an ordinary user, so the protection holds even when the tests run as root.
    test::ChildLimits limits;
    limits.unprivileged = true;
    limits.chownTree = wf.root().parent_path().parent_path();
    // The folder is made writable again at the end, or a user who is not root could not remove it.
    const struct Writable {
        std::filesystem::path folder;
        // Runs on an early return from a failed ASSERT too, and before the fixture removes its
        // folder.
        ~Writable() { ::chmod(folder.c_str(), 0755); }
    } writable{wf / "Data"};
    ASSERT_EQ(::chmod((wf / "Data/Morvanta.DAT").c_str(), 0444), 0);
    // Without write permission on the folder, no file can be created or replaced beside the data
    // file either.
    ASSERT_EQ(::chmod((wf / "Data").c_str(), 0555), 0);
    const auto dataPath = wf / "Data/Morvanta.DAT";
    // Proves first that the child cannot open the file for writing. If it could, as root can
    // whatever the mode, the decoding below would succeed without showing anything.
    ASSERT_EQ(test::RunInChild(limits,
                               [&] {
                                   const int fd = ::open(dataPath.c_str(), O_RDWR);
                                   if (fd < 0) throw IoError::fromErrno("open", dataPath.string());
                                   ::close(fd);
                               }),
              test::ChildResult::ThrewIoError)
        << "the data file is not write-protected for the child";
    // The callback is left empty here, so decoding must also work with nobody asking for the day.
    EXPECT_EQ(test::RunInChild(limits, [&] { DecodeDataFile(wf.folder(), "0000", {}); }), test::ChildResult::Returned);
    EXPECT_EQ(wf.read("Morvanta.TXT"), dataBlockText(1));
    EXPECT_EQ(wf.read("Data/Morvanta.DAT"), data);
    struct stat st {};
    ASSERT_EQ(::stat((wf / "Data/Morvanta.DAT").c_str(), &st), 0);
    // The mode is unchanged, so the protection was not lifted to get at the data.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST_F(DataFile, WriteFailureKeepsTheOldReportText) {
    writeData(header(3, 0) + storedText(dataBlockText(1) + dataBlockText(2) + dataBlockText(3)));
    wf.write("Morvanta.TXT", "old text\r\n");
    // The limit is set for a child process, so the test program can go on writing its own files.
    test::ChildLimits limits;
    limits.fileSizeLimit = static_cast<long>(kBlock + 100);  // the second block cannot be written
    EXPECT_EQ(test::RunInChild(limits, [&] { DecodeDataFile(wf.folder(), "0000", {}); }),
              test::ChildResult::ThrewIoError);
    EXPECT_EQ(wf.read("Morvanta.TXT"), "old text\r\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(wf.root())) names.push_back(e.path().filename());
    // A directory listing comes in no fixed order.
    std::sort(names.begin(), names.end());
    // A partly written text left under another name would show up here as an extra entry.
    EXPECT_EQ(names, (std::vector<std::string>{"Archive", "Data", "Exec", "Help", "Morvanta.TXT"}));
}

// ---- subscriber code --------------------------------------------------------------------------

struct SubscriberCase {
    const char* name;
    const char* file;  // nullptr: no file
    const char* content;
    const char* expected;
};

class SubscriberCode : public ::testing::TestWithParam<SubscriberCase> {};

TEST_P(SubscriberCode, FirstLineOfItsFile) {
    const auto& c = GetParam();
    test::TempWorkingFolder wf;
    if (c.file) wf.write(std::string("Exec/") + c.file, c.content);
    EXPECT_EQ(LoadSubscriberCode(wf.folder()), c.expected);
}

// A missing file, an empty one and an empty first line all give 0000; a code on the second line is
// not looked for. A short code comes back as it is, since the decoder does the filling with
// spaces, and a long one is cut to 15 characters although the decoder uses only four.
INSTANTIATE_TEST_SUITE_P(
    Intake, SubscriberCode,
    ::testing::Values(SubscriberCase{"NoFile", nullptr, "", "0000"},
                      SubscriberCase{"EmptyFile", "Morvanta.SUB", "", "0000"},
                      SubscriberCase{"EmptyFirstLine", "Morvanta.SUB", "\r\nK7Q2\r\n", "0000"},
                      SubscriberCase{"FirstLineOnly", "Morvanta.SUB", "K7Q2\r\nXXXX\r\n", "K7Q2"},
                      SubscriberCase{"ShortCodeKept", "Morvanta.SUB", "AB", "AB"},
                      SubscriberCase{"CutToFifteen", "Morvanta.SUB", "123456789012345678\r\n", "123456789012345"},
                      SubscriberCase{"NameWithoutRegardToCase", "MORVANTA.sub", "Z9Z9\r\n", "Z9Z9"}),
    [](const auto& info) { return info.param.name; });

// ---- race date --------------------------------------------------------------------------------

struct DateCase {
    std::uint16_t day;
    const char* text;
    CalendarDate date;
};

class RaceDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(RaceDate, TextAndDate) {
    const auto& c = GetParam();
    EXPECT_EQ(DayToDateText(c.day), c.text);
    const CalendarDate d = DayToDate(c.day);
    EXPECT_EQ(d.year, c.date.year);
    EXPECT_EQ(d.month, c.date.month);
    EXPECT_EQ(d.day, c.date.day);
}

// Day 0 and day 65535 are the ends of the 16-bit range. The others sit at leap days: 2000 has a 29
// February because it divides by 400, while 2100 has none, so day 46114 is already 1 March.
INSTANTIATE_TEST_SUITE_P(Dates, RaceDate,
                         ::testing::Values(DateCase{0, "Wed 28-Nov-1973", {1973, 11, 28}},
                                           DateCase{6696, "Sun 29-Mar-1992", {1992, 3, 29}},
                                           DateCase{15338, "Thu 26-Nov-2015", {2015, 11, 26}},
                                           DateCase{65535, "Thu 03-May-2153", {2153, 5, 3}},
                                           DateCase{823, "Sun 29-Feb-1976", {1976, 2, 29}},
                                           DateCase{9589, "Tue 29-Feb-2000", {2000, 2, 29}},
                                           DateCase{46114, "Mon 01-Mar-2100", {2100, 3, 1}}),
                         [](const auto& info) { return "Day" + std::to_string(info.param.day); });

// Keeps a calendar of its own, moved on by one day each round, and compares it with the conversion
// over the whole range of day numbers.
TEST(RaceDate, EveryDayFollowsTheDayBefore) {
    auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    auto daysIn = [&](int y, int m) {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return m == 2 && leap(y) ? 29 : days[m - 1];
    };
    CalendarDate expected{1973, 11, 28};
    // The counter is wider than 16 bits because a 16-bit one would wrap to 0 after 65535 and the
    // loop would not end.
    for (unsigned d = 0; d <= 65535; ++d) {
        const CalendarDate got = DayToDate(static_cast<std::uint16_t>(d));
        ASSERT_TRUE(got.year == expected.year && got.month == expected.month && got.day == expected.day) << "day " << d;
        const std::string text = DayToDateText(static_cast<std::uint16_t>(d));
        // Three letters, a blank and an 11-character date make 15, so days below 10 need their
        // leading zero.
        ASSERT_EQ(text.size(), 15u) << text;
        // Carries into the next month and year: day 2 is 30 November 1973, and the step after it
        // makes 31, more than November has, so day 3 is 1 December.
        if (++expected.day > daysIn(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
}

}  // namespace
}  // namespace morvanta
