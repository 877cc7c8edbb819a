// SPDX-License-Identifier: MIT
// Every way of marking a block gives, bit for bit, the marks defined byte by byte: each byte
// value at each place in a word, and blocks of random bytes, with and without high-byte marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "layout/ByteMarks.h"

namespace morvanta {
namespace {

struct Maps {
    explicit Maps(std::size_t words) : low(words), shown(words), high(words, 0xA5A5A5A5A5A5A5A5ULL) {}
    std::vector<std::uint64_t> low, shown, high;
    ByteMarkMaps view() { return {low.data(), shown.data(), high.data()}; }
};

// The marks as their definition states them, one byte at a time.
Maps expectedMarks(const std::vector<unsigned char>& bytes, bool withHigh, unsigned char lowest) {
    Maps m(bytes.size() / 64);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        const unsigned char c = bytes[i];
        if (c <= lowest) m.low[i / 64] |= bit;
        if (c > 0x20 && !(withHigh && c >= 0x80)) m.shown[i / 64] |= bit;
        if (withHigh) {
            if (i % 64 == 0) m.high[i / 64] = 0;
            if (c >= 0x80) m.high[i / 64] |= bit;
        }
    }
    return m;
}

// Each byte value at every one of the 64 places of a word, then random bytes.
std::vector<unsigned char> testBlock() {
    std::vector<unsigned char> bytes;
    for (int shift = 0; shift < 64; ++shift)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<unsigned char>((b * 67 + shift) & 0xFF));
    std::mt19937 random(20260314);
    for (int i = 0; i < 64 * 100; ++i) bytes.push_back(static_cast<unsigned char>(random()));
    return bytes;
}

std::string pathName(const ::testing::TestParamInfo<MarkPath>& info) {
    switch (info.param) {
    case MarkPath::Portable: return "Portable";
    case MarkPath::Avx2: return "Avx2";
    case MarkPath::Avx512: return "Avx512";
    }
    return "Unknown";
}

class ByteMarks : public ::testing::TestWithParam<MarkPath> {};

TEST_P(ByteMarks, EqualTheByteByByteDefinition) {
    if (!MarkPathSupported(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
    const std::vector<unsigned char> bytes = testBlock();
    for (const unsigned char lowest : {0x0D, 0x1B}) {
        for (const bool withHigh : {false, true}) {
            Maps marks(bytes.size() / 64);
            MarkBytes(bytes.data(), bytes.size() / 64, withHigh, lowest, marks.view(), GetParam());
            const Maps expected = expectedMarks(bytes, withHigh, lowest);
            EXPECT_EQ(marks.low, expected.low) << withHigh << " " << int{lowest};
            EXPECT_EQ(marks.shown, expected.shown) << withHigh << " " << int{lowest};
            EXPECT_EQ(marks.high, expected.high) << withHigh << " " << int{lowest};  // untouched without high marks
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ByteMarks, ::testing::Values(MarkPath::Portable, MarkPath::Avx2, MarkPath::Avx512),
                         pathName);

TEST(ByteMarkPath, TheBestRunsHere) { EXPECT_TRUE(MarkPathSupported(BestMarkPath())); }

}  // namespace
}  // namespace morvanta
