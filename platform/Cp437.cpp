// SPDX-License-Identifier: MIT
#include "platform/Cp437.h"

#include <array>
#include <unordered_map>

namespace morvanta {
namespace {

// Converts between code page 437 bytes and UTF-16, and folds the case of such bytes. Byte to
// character goes through two fixed tables, one for bytes below 0x20 and one for bytes from 0x80
// up, with ASCII passing straight through. The other direction uses a hash map built from
// cp437ToUnicode itself, so the two directions cannot drift apart. The map and the fold table are
// built on first use and then shared unchanged by later calls.
constexpr std::array<char16_t, 32> kLow = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                           0x25D8, 0x0009, 0x000A, 0x2642, 0x2640, 0x000D, 0x266B, 0x263C,
                                           0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                           0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte - 0x80, so the order is the mapping: byte 0xE1 reads entry 97, which is 0x00DF.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The letters above ASCII whose other case is in the code page as well: upper, lower.
constexpr std::array<std::array<unsigned char, 2>, 10> kCasePairs = {{
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
}};

// Starts with every byte mapped to itself, then overwrites the capitals, so the identity loop has
// to come first. 'A' becomes 'a' and 0x80 becomes 0x87.
const std::array<unsigned char, 256>& foldTable() {
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        for (int b = 'A'; b <= 'Z'; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 'A' + 'a');
        for (const auto& pair : kCasePairs) t[pair[0]] = pair[1];
        return t;
    }();
    return table;
}

// Holds only the characters cp437ToUnicode yields. Codes 0x0001 and 0x007F are therefore absent,
// because bytes 0x01 and 0x7F show as 0x263A and 0x2302.
const std::unordered_map<char16_t, unsigned char>& reverseTable() {
    static const auto table = [] {
        std::unordered_map<char16_t, unsigned char> t;
        for (int b = 0; b < 256; ++b)
            t.emplace(cp437ToUnicode(static_cast<unsigned char>(b)), static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

}  // namespace

char16_t cp437ToUnicode(unsigned char byte) {
    if (byte < 0x20) return kLow[byte];
    // Must come before the ASCII test below, which would return 0x7F unchanged.
    if (byte == 0x7F) return 0x2302;
    if (byte < 0x80) return byte;
    return kHigh[byte - 0x80];
}

// Every byte gives exactly one UTF-16 unit, so an offset in the result is also the offset in the
// bytes.
std::u16string cp437ToUtf16(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) text.push_back(cp437ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

// On failure `bytes` keeps what was converted before the bad unit; on success `badIndex` is not
// written. A character stored as a surrogate pair fails at its first half, since units are looked
// up singly.
bool utf16ToCp437(std::u16string_view text, std::string& bytes, std::size_t* badIndex) {
    const auto& table = reverseTable();
    bytes.clear();
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto it = table.find(text[i]);
        if (it == table.end()) {
            if (badIndex) *badIndex = i;
            return false;
        }
        bytes.push_back(static_cast<char>(it->second));
    }
    return true;
}

unsigned char cp437FoldCase(unsigned char byte) { return foldTable()[byte]; }

const unsigned char* cp437FoldTable() { return foldTable().data(); }

}  // namespace morvanta
