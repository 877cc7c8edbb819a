// SPDX-License-Identifier: MIT
// Finding a text in report text: the search text as code page 437 bytes, matched without regard
// to case by default, line by line, in the text as the viewer shows it; on demand only where it
// stands as whole words.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvanta {

/// A search text prepared once.
class Needle {
public:
    Needle() = default;
    /// `bytes` in code page 437; unless `matchCase`, letters match in either case. With
    /// `wholeWords` a match inside a longer word is none (the rule of search/WholeWords.h).
    explicit Needle(std::string_view bytes, bool matchCase = false, bool wholeWords = false);

    const std::string& bytes() const noexcept { return bytes_; }
    bool matchCase() const noexcept { return matchCase_; }
    bool wholeWords() const noexcept { return wholeWords_; }
    /// The bytes compared with the text: folded unless the case must match.
    const std::string& key() const noexcept { return key_; }
    /// False for an empty text and for one holding a byte no line holds (LF, CR, Ctrl-Z):
    /// such a text is found nowhere.
    bool findable() const noexcept { return findable_; }

private:
    std::string bytes_;
    std::string key_;
    bool matchCase_ = false;
    bool wholeWords_ = false;
    bool findable_ = false;
};

/// A match: its line (from 0) and its first byte's place in that line (from 0).
struct TextMatch {
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;  ///< its first byte's place in the whole text
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

/// One text searched for any number of needles. The text is in line form (each line followed by
/// LF, no CR: readLineText gives it) and is not copied, so it must outlive the scan.
class TextScan {
public:
    TextScan() = default;
    explicit TextScan(std::string_view text) { reset(text); }
    void reset(std::string_view text);

    std::string_view text() const noexcept { return text_; }

    /// Appends the matches of `needle` (in order, none overlapping the one before) to `matches`,
    /// at most `limit` of them; returns how many there are in all. `stop`, when given, is
    /// checked as the scan goes: once it is true the scan ends early.
    std::size_t find(const Needle& needle, std::vector<TextMatch>& matches, std::size_t limit = SIZE_MAX,
                     const std::atomic<bool>* stop = nullptr);

    /// The line of a match's byte offset, as a view into the text (without its LF).
    std::string_view lineAt(std::size_t offset) const;

private:
    std::string_view text_;
};

/// The lines of a text in line form.
std::size_t CountLines(std::string_view text);

/// Where the find bar goes next from the match at `current` (or from the place `from`, a byte
/// offset, when no match is current): the next match after it, or the one before it when going
/// backward, wrapping round at the ends.
struct Step {
    std::size_t index = 0;  ///< into the matches
    bool wrapped = false;   ///< went past the end (or the start) to get there
};
/// `matches` in order of offset and not empty; `current` the index of the match on show, or
/// SIZE_MAX for none.
Step NextMatch(const std::vector<TextMatch>& matches, std::size_t current, std::size_t from, bool forward);

}  // namespace morvanta
