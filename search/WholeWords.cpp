// SPDX-License-Identifier: MIT
#include "search/WholeWords.h"

#include <array>

namespace morvanta {
namespace {

// Constant, so the tables other files build from it at load never see it unset.
constexpr std::array<bool, 256> kWord = [] {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b) t[static_cast<std::size_t>(b)] = true;
    for (int b = 'A'; b <= 'Z'; ++b) t[static_cast<std::size_t>(b)] = true;
    for (int b = 'a'; b <= 'z'; ++b) t[static_cast<std::size_t>(b)] = true;
    // Accented letters (Ç to Ü, á to Ñ) and the Greek letters with ß.
    for (int b = 0x80; b <= 0x9A; ++b) t[static_cast<std::size_t>(b)] = true;
    for (int b = 0xA0; b <= 0xA5; ++b) t[static_cast<std::size_t>(b)] = true;
    for (int b = 0xE0; b <= 0xEB; ++b) t[static_cast<std::size_t>(b)] = true;
    return t;
}();

}  // namespace

bool IsWordByte(unsigned char byte) { return kWord[byte]; }

bool StandsAsWords(std::string_view text, std::size_t pos, std::size_t length, bool wholeWords) {
    const auto at = [&](std::size_t i) { return kWord[static_cast<unsigned char>(text[i])]; };
    if (length == 0 || pos + length > text.size()) return false;
    if (pos > 0 && at(pos - 1) && at(pos)) return false;
    const std::size_t end = pos + length;
    if (wholeWords && end < text.size() && at(end) && at(end - 1)) return false;
    return true;
}

}  // namespace morvanta
