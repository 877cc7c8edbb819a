// SPDX-License-Identifier: MIT
// Day data files made on the tests' side.
#include "tests/support/DataFileBytes.h"

namespace morvanta::test {

// Builds a day data file in memory: dataFile pads the text and encodes it through storedText,
// padding included, behind a header block that stays unencoded.
std::string storedText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // For 'A', 0x41, the halves swap to 0x14 and the inversion gives 0xEB.
        c = static_cast<char>(~((b >> 4) | (b << 4)) & 0xFF);
    }
    return out;
}

std::string dataFile(std::string text, std::uint16_t dayNumber) {
    constexpr std::size_t kBlock = 4096;
    // Rounds up: 4097 bytes take 2 blocks, 4096 take 1 and empty text takes 0.
    const std::size_t blocks = (text.size() + kBlock - 1) / kBlock;
    text.resize(blocks * kBlock, ' ');
    std::string data(kBlock, '\0');
    data[0] = static_cast<char>(blocks & 0xFF);
    data[1] = static_cast<char>(blocks >> 8);
    data[2] = static_cast<char>(dayNumber & 0xFF);
    data[3] = static_cast<char>(dayNumber >> 8);
    return data + storedText(text);
}

}  // namespace morvanta::test
