// SPDX-License-Identifier: MIT
#include "history/Words.h"

#include <array>

#include "platform/Cp437.h"

namespace morvanta {
namespace {

const std::array<bool, 256> kWord = [] {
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

// The index's byte for a text byte: the folded letter or digit, else a blank (LF stays, so a
// whole text keeps its lines).
const std::array<char, 256> kIndexed = [] {
    std::array<char, 256> t{};
    const unsigned char* fold = cp437FoldTable();
    for (std::size_t b = 0; b < 256; ++b) t[b] = kWord[b] ? static_cast<char>(fold[b]) : ' ';
    t['\n'] = '\n';
    return t;
}();

}  // namespace

bool IsWordByte(unsigned char byte) { return kWord[byte]; }

std::string IndexedLine(std::string_view line) {
    std::string out(line);
    ToIndexedText(out);
    return out;
}

void ToIndexedText(std::string& text) {
    for (char& c : text) c = kIndexed[static_cast<unsigned char>(c)];
}

std::string IndexQuery(std::string_view needle, bool wholeWords) {
    if (needle.find_first_of(std::string_view("\n\r\x1A", 3)) != std::string_view::npos) return {};
    const std::string words = IndexedLine(needle);
    std::string query;
    std::size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t end = words.find(' ', i);
        const std::string_view word = std::string_view(words).substr(i, end == std::string::npos ? end : end - i);
        if (!query.empty()) query += ' ';
        // The index's words hold no quote, so quoting is all a word needs.
        query += '"';
        query += word;
        query += '"';
        i += word.size();
        if (i >= words.size() && !wholeWords) query += '*';
    }
    return query;
}

bool StandsAsWords(std::string_view line, std::size_t pos, std::size_t length, bool wholeWords) {
    const auto at = [&](std::size_t i) { return kWord[static_cast<unsigned char>(line[i])]; };
    if (length == 0 || pos + length > line.size()) return false;
    if (pos > 0 && at(pos - 1) && at(pos)) return false;
    const std::size_t end = pos + length;
    if (wholeWords && end < line.size() && at(end) && at(end - 1)) return false;
    return true;
}

}  // namespace morvanta
