// SPDX-License-Identifier: MIT
#include "search/TextSearch.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/Cp437.h"

namespace morvanta {
namespace {

// Matches found between two looks at the stop flag.
constexpr std::size_t kMatchesPerLook = 4096;

std::string foldBytes(std::string_view bytes) {
    const unsigned char* table = cp437FoldTable();
    std::string folded(bytes);
    for (char& c : folded) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return folded;
}

}  // namespace

Needle::Needle(std::string_view bytes, bool matchCase)
    : bytes_(bytes), key_(matchCase ? std::string(bytes) : foldBytes(bytes)), matchCase_(matchCase) {
    findable_ = !bytes.empty() && bytes.find_first_of(std::string_view("\n\r\x1A", 3)) == std::string_view::npos;
}

void TextScan::reset(std::string_view text) {
    text_ = text;
    foldedReady_ = false;
}

const std::string& TextScan::folded() {
    if (!foldedReady_) {
        const unsigned char* table = cp437FoldTable();
        folded_.resize(text_.size());
        const char* in = text_.data();
        char* out = folded_.data();
        for (std::size_t i = 0; i < text_.size(); ++i)
            out[i] = static_cast<char>(table[static_cast<unsigned char>(in[i])]);
        foldedReady_ = true;
    }
    return folded_;
}

std::size_t TextScan::find(const Needle& needle, std::vector<TextMatch>& matches, std::size_t limit,
                           const std::atomic<bool>* stop) {
    if (!needle.findable() || needle.key().size() > text_.size()) return 0;
    const std::string_view hay = needle.matchCase() ? text_ : std::string_view(folded());
    const std::string& key = needle.key();
    const std::boyer_moore_horspool_searcher searcher(key.begin(), key.end());

    std::size_t count = 0;
    std::size_t line = 0;
    std::size_t lineStart = 0;
    std::size_t counted = 0;  // LFs before this offset are counted in `line`
    auto it = hay.begin();
    while (it != hay.end()) {
        const auto [first, last] = searcher(it, hay.end());
        if (first == hay.end()) break;
        const std::size_t offset = static_cast<std::size_t>(first - hay.begin());
        if (count < limit) {
            // Lines are counted only up to a match that is kept.
            const char* p = hay.data() + counted;
            const char* const at = hay.data() + offset;
            while (const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(at - p)))) {
                ++line;
                p = lf + 1;
                lineStart = static_cast<std::size_t>(p - hay.data());
            }
            counted = offset;
            matches.push_back({line, offset - lineStart, offset});
        }
        ++count;
        if (stop && count % kMatchesPerLook == 0 && stop->load(std::memory_order_relaxed)) break;
        it = last;
    }
    return count;
}

std::string_view TextScan::lineAt(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    std::size_t begin = 0;
    if (offset > 0) {
        const std::size_t lf = text_.rfind('\n', offset - 1);
        if (lf != std::string_view::npos) begin = lf + 1;
    }
    std::size_t end = text_.find('\n', offset);
    if (end == std::string_view::npos) end = text_.size();
    return text_.substr(begin, end - begin);
}

std::size_t CountLines(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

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
