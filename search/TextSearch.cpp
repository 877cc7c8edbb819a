// SPDX-License-Identifier: MIT
#include "search/TextSearch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Cp437.h"
#include "search/WholeWords.h"

namespace morvanta {
namespace {

// Matches found between two looks at the stop flag.
constexpr std::size_t kMatchesPerLook = 4096;

// Folding maps one byte to one byte, so the folded key is as long as the search text, and key
// positions line up with text positions in `find`.
std::string foldBytes(std::string_view bytes) {
    const unsigned char* table = cp437FoldTable();
    std::string folded(bytes);
    for (char& c : folded) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return folded;
}

}  // namespace

Needle::Needle(std::string_view bytes, bool matchCase, bool wholeWords)
    : bytes_(bytes),
      key_(matchCase ? std::string(bytes) : foldBytes(bytes)),
      matchCase_(matchCase),
      wholeWords_(wholeWords) {
    findable_ = !bytes.empty() && bytes.find_first_of(std::string_view("\n\r\x1A", 3)) == std::string_view::npos;
}

void TextScan::reset(std::string_view text) { text_ = text; }

// A window as long as the key moves over the text, and its last byte is tested first. `limit`
// bounds what this call appends, whatever `matches` already holds; matches past it are still
// counted, but not located.
std::size_t TextScan::find(const Needle& needle, std::vector<TextMatch>& matches, std::size_t limit,
                           const std::atomic<bool>* stop) {
    const std::string& key = needle.key();
    const std::size_t m = key.size();
    // A findable needle is never empty, so m is at least 1 from here on and `m - 1` cannot wrap.
    if (!needle.findable() || m > text_.size()) return 0;

    // Horspool's search with the text's bytes folded where they are looked at, rather than a
    // folded copy of the whole text: a step looks at one byte and moves by up to the key's length.
    static const auto kSame = [] {
        // The identity table lets a search that matches case run through the same loop as a
        // folding one.
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        return t;
    }();
    const unsigned char* fold = needle.matchCase() ? kSame.data() : cp437FoldTable();
    std::array<std::size_t, 256> skip;
    skip.fill(m);
    // The table is indexed by the raw text byte, so every byte that folds to a key byte gets that
    // byte's skip. Later positions overwrite earlier ones, which leaves the shortest move; the
    // key's last byte is left out, so no skip is 0. With case matched, "ABCAB" gives A 1, C 2, B 3
    // and any other byte 5.
    for (int b = 0; b < 256; ++b) {
        const unsigned char f = fold[b];
        for (std::size_t i = 0; i + 1 < m; ++i)
            if (static_cast<unsigned char>(key[i]) == f) skip[static_cast<std::size_t>(b)] = m - 1 - i;
    }

    const auto* text = reinterpret_cast<const unsigned char*>(text_.data());
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const unsigned char last = k[m - 1];
    const std::size_t n = text_.size();
    std::size_t count = 0;
    std::size_t line = 0;
    std::size_t lineStart = 0;
    std::size_t counted = 0;  // LFs before this offset are counted in `line`
    std::size_t pos = 0;
    while (pos + m <= n) {
        const unsigned char c = text[pos + m - 1];
        if (fold[c] == last) {
            std::size_t i = 0;
            while (i + 1 < m && fold[text[pos + i]] == k[i]) ++i;
            // A match inside a longer word is passed over as a mismatch is: the next may
            // begin within it.
            if (i + 1 >= m && (!needle.wholeWords() || StandsAsWords(text_, pos, m, true))) {
                if (count < limit) {
                    // Lines are counted only up to a match that is kept.
                    const char* p = text_.data() + counted;
                    const char* const at = text_.data() + pos;
                    while (const auto* lf =
                               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(at - p)))) {
                        ++line;
                        p = lf + 1;
                        lineStart = static_cast<std::size_t>(p - text_.data());
                    }
                    counted = pos;
                    matches.push_back({line, pos - lineStart, pos});
                }
                ++count;
                // The flag is looked at only when the count reaches a multiple of kMatchesPerLook;
                // on a stop the count returned covers just the part scanned.
                if (stop && count % kMatchesPerLook == 0 && stop->load(std::memory_order_relaxed)) break;
                // Moving by the whole key keeps matches apart: "AA" is found once in "AAA".
                pos += m;
                continue;
            }
        }
        pos += skip[c];
    }
    return count;
}

std::string_view TextScan::lineAt(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    std::size_t begin = 0;
    // At offset 0, `offset - 1` would wrap round and rfind would search the whole text. An offset
    // on an LF gives the line which that LF ends.
    if (offset > 0) {
        const std::size_t lf = text_.rfind('\n', offset - 1);
        if (lf != std::string_view::npos) begin = lf + 1;
    }
    std::size_t end = text_.find('\n', offset);
    if (end == std::string_view::npos) end = text_.size();
    return text_.substr(begin, end - begin);
}

// Counts LFs, so a last line without one is not included.
std::size_t CountLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// With offsets 10, 20 and 30, no current match and `from` 20, forward gives index 1 (a match at
// `from` itself counts) and backward gives index 0. From 35, forward wraps to 0; from 5, backward
// wraps to 2.
Step NextMatch(const std::vector<TextMatch>& matches, std::size_t current, std::size_t from, bool forward) {
    const std::size_t n = matches.size();
    if (current < n) {
        if (forward) return current + 1 < n ? Step{current + 1, false} : Step{0, true};
        return current > 0 ? Step{current - 1, false} : Step{n - 1, true};
    }
    const auto at = std::lower_bound(matches.begin(), matches.end(), from,
                                     [](const TextMatch& m, std::size_t offset) { return m.offset < offset; });
    const auto index = static_cast<std::size_t>(at - matches.begin());
    if (forward) return index < n ? Step{index, false} : Step{0, true};
    return index > 0 ? Step{index - 1, false} : Step{n - 1, true};
}

}  // namespace morvanta
