// SPDX-License-Identifier: MIT
// The fast paths of intake against the rules they must keep: lines found in the read-ahead
// buffer across its refills and in text that arrives in pieces, large reads that bypass it, blocks unscrambled in runs between
// placeholders, report files written in place, and E reports remade from their shadow copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "intake/DataDecoder.h"
#include "intake/PerformanceLimit.h"
#include "intake/ReportFiles.h"
#include "platform/ByteScan.h"
#include "platform/IoError.h"
#include "platform/TextLines.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LineRule.h"
#include "tests/support/TempWorkingFolder.h"

namespace morvanta {
namespace {

using Lines = std::vector<std::string>;

// The file reader's read-ahead, and so the places where a line is cut between two refills.
constexpr std::size_t kReadAhead = 1 << 16;

// `size` bytes of ordinary text with the given bytes put at the given offsets.
std::string textWith(std::size_t size, std::initializer_list<std::pair<std::size_t, std::string_view>> puts) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + " \xB3\xC4\xDB\r\n";
    text.resize(size);
    for (const auto& [at, bytes] : puts) text.replace(at, bytes.size(), bytes);
    return text;
}

// Bytes drawn mostly from line ends, CRs and high bytes, so that every rule meets every
// position of the read-ahead buffer.
std::string randomText(std::size_t size, unsigned seed, bool withCtrlZ) {
    std::mt19937 random(seed);
    const std::string alphabet = "ab \r\n\n\r\xB3\xC4\x0C\x02";
    std::string text(size, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    if (withCtrlZ) text[size - 1 - random() % 1000] = '\x1A';
    return text;
}

struct TextCase {
    const char* name;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ReadAhead : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReadAhead, FileLinesFollowTheRules) {
    const std::string& text = GetParam().text;
    test::TempWorkingFolder wf;
    wf.write("t.txt", text);
    const Lines expected = test::linesByRule(text);
    EXPECT_EQ(readTextLines(wf / "t.txt"), expected);
    EXPECT_EQ(splitTextLines(text), expected);

    // Read line by line, the reader keeps saying there is no more once the text has ended.
    TextReader reader(wf / "t.txt");
    std::string line;
    std::size_t count = 0;
    while (reader.next(line)) ++count;
    EXPECT_EQ(count, expected.size());
    EXPECT_FALSE(reader.next(line));
    EXPECT_TRUE(line.empty());

    // The same text arriving in pieces, as the decode hands it on: cut anywhere, the same lines.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, kReadAhead - 1, kReadAhead, text.size()}) {
        Lines streamed;
        LineStream lines([&streamed](std::string_view l) { streamed.emplace_back(l); });
        for (std::size_t at = 0; at < text.size(); at += pieceSize)
            lines.add(std::string_view(text).substr(at, pieceSize));
        lines.finish();
        EXPECT_EQ(streamed, expected) << "pieces of " << pieceSize;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ReadAhead,
    ::testing::Values(TextCase{"CrLfSplitByRefill", textWith(3 * kReadAhead, {{kReadAhead - 1, "\r\n"}})},
                      TextCase{"LfFirstByteAfterRefill",
                               textWith(2 * kReadAhead + 7, {{kReadAhead - 2, "x\r"}, {kReadAhead, "\n"}})},
                      TextCase{"CrsAroundRefill", textWith(2 * kReadAhead, {{kReadAhead - 3, "a\rb\r\rc\r"}})},
                      TextCase{"LineLongerThanReadAhead", "start\r\n" + std::string(2 * kReadAhead + 100, 'L') +
                                                              "\rx\r\n" + std::string(kReadAhead, '\r') + "end"},
                      TextCase{"CtrlZFirstByteAfterRefill",
                               textWith(2 * kReadAhead, {{kReadAhead - 5, "tail"}, {kReadAhead, "\x1A"}})},
                      TextCase{"CtrlZAfterLfAtRefill", textWith(2 * kReadAhead, {{kReadAhead - 1, "\n\x1A"}})},
                      TextCase{"CtrlZMidLineAfterRefill", textWith(2 * kReadAhead, {{kReadAhead + 3, "\x1A"}})},
                      TextCase{"EndsInLoneCr", textWith(kReadAhead, {}) + "\r\n\r"},
                      TextCase{"EndsExactlyAtRefill", textWith(kReadAhead - 2, {}) + "z\n"},
                      TextCase{"RandomBytes", randomText(5 * kReadAhead + 321, 7, false)},
                      TextCase{"RandomBytesWithCtrlZ", randomText(3 * kReadAhead + 99, 11, true)}),
    [](const auto& info) { return info.param.name; });

TEST(ByteFileRead, SmallAndLargeRequestsGiveTheBytesInOrder) {
    const std::string bytes = randomText(4 * kReadAhead + 777, 3, true);
    test::TempWorkingFolder wf;
    wf.write("b.bin", bytes);
    ByteFile file(wf / "b.bin");
    std::string got;
    // Requests below, at and above the read-ahead, some starting with bytes read ahead.
    for (const std::size_t size :
         {std::size_t{10}, kReadAhead, 2 * kReadAhead + 5, std::size_t{1}, kReadAhead - 1, 3 * kReadAhead}) {
        std::string chunk(size, '\0');
        chunk.resize(file.read(chunk.data(), size));
        got += chunk;
        if (const int c = file.get(); c >= 0) got += static_cast<char>(c);
    }
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(file.atEnd());
    char byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 0u);
    EXPECT_EQ(readFileBytes(wf / "b.bin"), bytes);
}

TEST(FindEitherByte, FirstOfTheTwoAtEveryPlace) {
    // Around each place, bytes that trip a word-wise search: the wanted values plus or minus
    // one, 0x00, 0x80 and 0xFF.
    const std::string fillers = std::string("\x00\x01\x03\x0B\x0D\x80\xFF", 7);
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {
            for (const char filler : fillers) {
                std::string bytes(size, filler);
                for (std::size_t i = 0; i < size; ++i)
                    if (i % 3 == 1) bytes[i] = static_cast<char>(filler + 1);
                const bool hit = at < size;
                if (hit) bytes[at] = at % 2 ? '\x0C' : '\x02';
                if (hit && at + 1 < size) bytes[at + 1] = '\x0C';
                const std::size_t expected = std::min(bytes.find_first_of(std::string("\x0C\x02", 2)), size);
                ASSERT_EQ(FindEitherByte(bytes.data(), size, 0x0C, 0x02), expected)
                    << "size " << size << ", at " << at << ", filler " << int(static_cast<unsigned char>(filler));
            }
        }
    }
}

// ---- unscrambling -------------------------------------------------------------------------

constexpr unsigned char scramble(unsigned char b) { return static_cast<unsigned char>(~((b >> 4) | (b << 4))); }

// Unscrambling one byte at a time: a placeholder byte starts the code over, the next four
// bytes become the code's characters.
std::string decodedByRule(const std::vector<unsigned char>& in, std::string_view code) {
    std::string out;
    int position = -1;
    for (const unsigned char s : in) {
        const auto v = static_cast<unsigned char>(~((s >> 4) | (s << 4)));
        if (v == 0x01) position = 0;
        if (position >= 0) {
            out += code[static_cast<std::size_t>(position++)];
            if (position == 4) position = -1;
        } else {
            out += static_cast<char>(v);
        }
    }
    return out;
}

TEST(Unscramble, RunsBetweenPlaceholdersInAnyPieces) {
    std::mt19937 random(1992);
    std::vector<unsigned char> in(20000);
    for (auto& b : in) b = static_cast<unsigned char>(random());
    // Placeholders alone, in runs, one inside another's code and at the very end.
    for (std::size_t at = 0; at < in.size(); at += 1 + random() % 300) in[at] = scramble(0x01);
    for (std::size_t at : {std::size_t{100}, std::size_t{101}, std::size_t{102}, std::size_t{5000}, std::size_t{5002}})
        in[at] = scramble(0x01);
    in.back() = scramble(0x01);
    const std::string expected = decodedByRule(in, "WXYZ");

    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, in.size()}) {
        BlockDecoder decoder("WXYZ");
        std::string out(in.size(), '\0');
        for (std::size_t at = 0; at < in.size(); at += piece)
            decoder.decode(in.data() + at, std::min(piece, in.size() - at), out.data() + at);
        EXPECT_EQ(out, expected) << "pieces of " << piece;
    }
}

// ---- report files ---------------------------------------------------------------------------

class WrittenInPlace : public ::testing::Test {
protected:
    WrittenInPlace() { wf.write("SimoDump.LST", test::crlf({"schedule line"})); }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(wf.root())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string report(std::string_view name, std::size_t bodyBytes) {
        return test::crlf({"\x0C@" + std::string(name) + " Report", std::string(bodyBytes, 'r')});
    }

    test::TempWorkingFolder wf;
};

TEST_F(WrittenInPlace, FailedSplitLeavesNoReportFile) {
    const std::string a = report("A12Tam", 1000), e = report("E12GPx", 1000);
    wf.write("Morvanta.TXT", a + e + report("B12Aqu", 8000) + report("X12Tam", 10));
    test::ChildLimits limits;
    limits.fileSizeLimit = 5000;  // the B report cannot be written whole
    EXPECT_EQ(test::RunInChild(limits, [&] { SplitReportText(wf.folder()); }), test::ChildResult::ThrewIoError);
    // The caller gets no list of what was cut, so the split takes every file it made away again.
    EXPECT_EQ(listing(), (std::vector<std::string>{"Archive", "Data", "Exec", "Help", "Morvanta.TXT", "SimoDump.LST"}));
}

TEST_F(WrittenInPlace, LimitThatCannotWriteKeepsTheOldReportFile) {
    const ReportFile e{"E12GPx", "E12GPx", "E1~GPx"};
    wf.write("E12GPx", "old report\r\n");
    wf.write("E1~GPx", report("E12GPx", 8000));
    test::ChildLimits limits;
    limits.fileSizeLimit = 5000;
    EXPECT_EQ(test::RunInChild(limits, [&] { LimitPerformances(wf.folder(), e, 3); }), test::ChildResult::ThrewIoError);
    EXPECT_EQ(wf.read("E12GPx"), "old report\r\n");
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"Archive", "Data", "E12GPx", "E1~GPx", "Exec", "Help", "SimoDump.LST"}));

    // Without the limit the report file is made again, in any case of its name, and nothing
    // temporary stays behind.
    std::filesystem::rename(wf / "E12GPx", wf / "e12gpx");
    LimitPerformances(wf.folder(), e, 3);
    EXPECT_EQ(wf.read("e12gpx"), report("E12GPx", 8000));
    EXPECT_EQ(listing(),
              (std::vector<std::string>{"Archive", "Data", "E1~GPx", "Exec", "Help", "SimoDump.LST", "e12gpx"}));
}

}  // namespace
}  // namespace morvanta
