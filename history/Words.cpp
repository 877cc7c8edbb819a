// SPDX-License-Identifier: MIT
#include "history/Words.h"

#include <array>

#include "platform/Cp437.h"
#include "search/WholeWords.h"

namespace morvanta {
namespace {

// The index's byte for a text byte: the folded letter or digit, else a blank (LF stays, so a
// whole text keeps its lines).
const std::array<char, 256> kIndexed = [] {
    std::array<char, 256> t{};
    const unsigned char* fold = cp437FoldTable();
    for (std::size_t b = 0; b < 256; ++b)
        t[b] = IsWordByte(static_cast<unsigned char>(b)) ? static_cast<char>(fold[b]) : ' ';
    t['\n'] = '\n';
    return t;
}();

}  // namespace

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

}  // namespace morvanta
